/*
 * Ids come from one atomic counter starting at 1; destruction clears the shared life flag.
 */
#include "engine/core/Object.h"

namespace engine {

namespace {
std::atomic<uint64_t> nextObjectId{1};
}

Object::Object() : life_(std::make_shared<ObjectLife>()), id_(nextObjectId.fetch_add(1, std::memory_order_relaxed)) {}

Object::~Object() { life_->alive = false; }

}  // namespace engine
