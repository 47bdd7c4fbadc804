// SHA-256 against the published test vectors, added whole and in pieces, by
// the processor's SHA instructions (where it has them) and by the portable
// rounds, which must give the same digests for any bytes.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ver4 {
namespace {

// A piece of 0 adds all the bytes in one call; any other value adds them in steps of that size.
std::string Digest(const std::string& bytes, bool accelerated, std::size_t piece = 0) {
  Sha256 sha(accelerated);
  if (piece == 0) {
    sha.Add(bytes);
  } else {
    // The last piece may be shorter: a million bytes in pieces of 63 end with a single byte. Empty
    // input makes no call to Add at all.
    for (std::size_t at = 0; at < bytes.size(); at += piece) sha.Add(bytes.substr(at, piece));
  }
  return sha.HexDigest();
}

TEST(Sha256Test, PublishedVectorsByBothRoundsWholeAndInPieces) {
  const struct {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    for (bool accelerated : {true, false}) {
      // The sizes lie around the 64-byte block of SHA-256: 63 drifts across the block borders, 64
      // meets them exactly, and 1000 is 15 blocks and 40 bytes over.
      for (std::size_t piece :
           {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{1000}}) {
        EXPECT_EQ(Digest(c.bytes, accelerated, piece), c.digest)
            << c.bytes.size() << " bytes, accelerated " << accelerated << ", pieces " << piece;
      }
    }
  }
}

TEST(Sha256Test, BothRoundsAgreeOnRandomBytes) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(20270101);
  for (int i = 0; i < 300; ++i) {
    std::string bytes(random() % 2000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Pieces of 1 to 130 bytes reach just past two blocks. Agreement alone does not show that a
    // digest is right; the published vectors do that.
    EXPECT_EQ(Digest(bytes, true, 1 + random() % 130), Digest(bytes, false)) << bytes.size();
  }
}

}  // namespace
}  // namespace ver4
