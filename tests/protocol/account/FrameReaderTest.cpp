#include "protocol/account/FrameReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using account::Frame;
using account::FrameError;
using account::FrameReader;

// Feeds `stream` in pieces of `piece` bytes and collects every frame handed out.
std::vector<Frame> readAll(const std::string& stream, size_t piece, size_t limit = FrameReader::kDefaultMaxFrame) {
  FrameReader reader(limit);
  std::vector<Frame> frames;
  for (size_t at = 0; at < stream.size(); at += piece) {
    reader.append(std::string_view(stream).substr(at, piece));
    while (auto f = reader.next()) frames.push_back(std::move(*f));
  }
  return frames;
}

TEST(FrameReaderTest, FramesComeOutWholeWhateverThePieces) {
  const std::string body(40, '\x3c');  // ciphertext may hold '<' bytes
  const std::string stream = body + "<EOF>0<EOF>" + "<EO" + "<EOF>" + "1<EOF>" + "x<EOF" + "<EOF>";
  for (size_t piece : {1u, 2u, 3u, 5u, 7u, 64u, 1000u}) {
    const auto frames = readAll(stream, piece);
    ASSERT_EQ(frames.size(), 5u) << "pieces of " << piece;
    EXPECT_EQ(frames[0].kind, Frame::Kind::Message);
    EXPECT_EQ(frames[0].body, body);
    EXPECT_EQ(frames[1].kind, Frame::Kind::HeartBeat);
    EXPECT_EQ(frames[2].body, "<EO");
    EXPECT_EQ(frames[3].kind, Frame::Kind::HeartBeatWithExpiryExtention);
    EXPECT_EQ(frames[4].body, "x<EOF");
  }
}

TEST(FrameReaderTest, AnEmptyFrameAndAPartialOneAreTold) {
  FrameReader reader;
  reader.append("<EOF>abc");
  auto f = reader.next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, Frame::Kind::Message);
  EXPECT_TRUE(f->body.empty());
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.buffered(), 3u);
}

TEST(FrameReaderTest, AFrameOverTheLimitIsAnError) {
  const size_t limit = 1024;
  // Exactly the limit is a frame; its marker may still be on the way.
  EXPECT_EQ(readAll(std::string(limit, 'a') + "<EOF>", 100, limit).size(), 1u);
  EXPECT_THROW(readAll(std::string(limit + 1, 'a') + "<EOF>", 2000, limit), FrameError);
  // Without a marker the reader gives up once no marker could make it a frame, in any pieces.
  for (size_t piece : {1u, 100u, 5000u})
    EXPECT_THROW(readAll(std::string(limit + 5, 'a'), piece, limit), FrameError) << piece;
  FrameReader reader(limit);
  reader.append(std::string(limit, 'a') + "<EOF");
  EXPECT_NO_THROW(reader.next());
}

}  // namespace
