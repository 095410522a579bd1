/*
 * Keeps named metrics in memory and prints them as one text page. Registration checks the name and
 * labels, then finds or creates the series under the registry's mutex and hands back a reference
 * that callers keep and update without that lock. Rendering takes the same mutex, so the list of
 * series stands still while a page is built, though the values in it may go on changing.
 */
#include "servers/metrics/Metrics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace metrics {

namespace {
// A colon passes in a metric name but not in a label name, and a digit passes anywhere but first:
// "a1" is valid, "1a" is not.
bool validName(const std::string& s, bool label) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!label && c == ':');
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// A label value with the text format's escapes.
std::string escaped(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// fmt would print "nan" and "inf"; the text format spells these values its own way.
std::string number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  return fmt::format("{}", v);
}

// The extra pair goes last and is not escaped, so it suits only plain text such as a bucket bound.
// A size above 1 means a pair already follows the brace: {a="x",le="0.5"}.
std::string labelText(const Labels& labels, const std::string& extraKey = {}, const std::string& extraValue = {}) {
  if (labels.empty() && extraKey.empty()) return {};
  std::string out = "{";
  for (const auto& [k, v] : labels) out += fmt::format("{}{}=\"{}\"", out.size() > 1 ? "," : "", k, escaped(v));
  if (!extraKey.empty()) out += fmt::format("{}{}=\"{}\"", out.size() > 1 ? "," : "", extraKey, extraValue);
  return out + "}";
}
}  // namespace

// Bounds must rise strictly because observe() finds the bucket by binary search. An empty list
// passes and leaves just the +Inf bucket.
Histogram::Histogram(std::vector<double> bounds) : bounds_(std::move(bounds)) {
  if (!std::is_sorted(bounds_.begin(), bounds_.end()) ||
      std::adjacent_find(bounds_.begin(), bounds_.end()) != bounds_.end())
    throw std::invalid_argument("histogram bounds must rise");
  buckets_ = std::make_unique<std::atomic<uint64_t>[]>(bounds_.size() + 1);
}

// The first bound not below v takes it, so bounds are inclusive: with {1, 5}, 1 goes to bucket 0,
// 3 to bucket 1 and 9 to bucket 2, the +Inf one.
void Histogram::observe(double v) {
  const size_t i = static_cast<size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), v) - bounds_.begin());
  buckets_[i].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  sum_.fetch_add(v, std::memory_order_relaxed);
}

// Turns separate counts into running totals: {2, 1, 4} becomes {2, 3, 7}.
std::vector<uint64_t> Histogram::cumulative() const {
  std::vector<uint64_t> out(bounds_.size() + 1);
  uint64_t running = 0;
  for (size_t i = 0; i <= bounds_.size(); ++i) out[i] = running += buckets_[i].load(std::memory_order_relaxed);
  return out;
}

std::vector<double> latencyBuckets() {
  return {0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
}

// The series sharing one metric name. Each series has exactly one of its three pointers set, the
// one matching the type, and the metric lives on the heap so that references handed out survive
// growth of the vector.
struct Registry::Family {
  std::string name, help, type;
  struct Series {
    Labels labels;
    std::unique_ptr<Counter> counter;
    std::unique_ptr<Gauge> gauge;
    std::unique_ptr<Histogram> histogram;
  };
  std::vector<Series> series;
  // Labels compare in order, so the same pairs in another order make a separate series.
  Series* find(const Labels& labels) {
    for (auto& s : series)
      if (s.labels == labels) return &s;
    return nullptr;
  }
};

// Defined here because destroying the families needs the complete Family type, which the header
// only declares.
Registry::Registry() = default;
Registry::~Registry() = default;

// The caller must hold mutex_. The help text of the first registration stays; later ones are
// ignored.
Registry::Family& Registry::family(const std::string& name, const std::string& help, const char* type) {
  if (!validName(name, false)) throw std::invalid_argument(fmt::format("'{}' is not a metric name", name));
  for (auto& f : families_) {
    if (f->name != name) continue;
    if (f->type != type) throw std::invalid_argument(fmt::format("metric '{}' is a {}, not a {}", name, f->type, type));
    return *f;
  }
  auto f = std::make_unique<Family>();
  f->name = name;
  f->help = help;
  f->type = type;
  families_.push_back(std::move(f));
  return *families_.back();
}

namespace {
// Prometheus reserves names starting with "__" for itself, and "le" carries the bucket bound in
// histogram output.
void checkLabels(const Labels& labels) {
  for (const auto& [k, v] : labels)
    if (!validName(k, true) || k.rfind("__", 0) == 0 || k == "le")
      throw std::invalid_argument(fmt::format("'{}' is not a label name", k));
}
}  // namespace

Counter& Registry::counter(const std::string& name, const std::string& help, const Labels& labels) {
  checkLabels(labels);
  std::lock_guard lock(mutex_);
  Family& f = family(name, help, "counter");
  // family() has already refused a name of another type, so the counter pointer is set here.
  if (auto* s = f.find(labels)) return *s->counter;
  f.series.push_back({labels, std::make_unique<Counter>(), nullptr, nullptr});
  return *f.series.back().counter;
}

Gauge& Registry::gauge(const std::string& name, const std::string& help, const Labels& labels) {
  checkLabels(labels);
  std::lock_guard lock(mutex_);
  Family& f = family(name, help, "gauge");
  if (auto* s = f.find(labels)) return *s->gauge;
  f.series.push_back({labels, nullptr, std::make_unique<Gauge>(), nullptr});
  return *f.series.back().gauge;
}

Histogram& Registry::histogram(const std::string& name, const std::string& help, std::vector<double> bounds,
                               const Labels& labels) {
  checkLabels(labels);
  std::lock_guard lock(mutex_);
  Family& f = family(name, help, "histogram");
  // An existing series keeps its own bounds; those passed this time are dropped.
  if (auto* s = f.find(labels)) return *s->histogram;
  f.series.push_back({labels, nullptr, nullptr, std::make_unique<Histogram>(std::move(bounds))});
  return *f.series.back().histogram;
}

std::string Registry::render() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& f : families_) {
    std::string help;
    // Help text escapes newlines and backslashes but, unlike label values, leaves quotes as they
    // are.
    for (char c : f->help) help += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", f->name, help, f->name, f->type);
    for (const auto& s : f->series) {
      if (s.counter) {
        out += fmt::format("{}{} {}\n", f->name, labelText(s.labels), s.counter->value());
      } else if (s.gauge) {
        out += fmt::format("{}{} {}\n", f->name, labelText(s.labels), number(s.gauge->value()));
      } else {
        const Histogram& h = *s.histogram;
        const auto counts = h.cumulative();
        for (size_t i = 0; i < counts.size(); ++i)
          out += fmt::format("{}_bucket{} {}\n", f->name,
                             labelText(s.labels, "le", i < h.bounds().size() ? number(h.bounds()[i]) : "+Inf"),
                             counts[i]);
        // The count is the +Inf bucket, so the two always agree on one page.
        out += fmt::format("{}_sum{} {}\n{}_count{} {}\n", f->name, labelText(s.labels), number(h.sum()), f->name,
                           labelText(s.labels), counts.back());
      }
    }
  }
  return out;
}

}  // namespace metrics
