// The check of a password against a stored Argon2id string, in memory kept between checks.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>
#include <thread>

#include "argon2_check.h"

namespace {

std::string MakeHash(const char* plain, unsigned long long passes, std::size_t memory) {
  char text[crypto_pwhash_STRBYTES];
  EXPECT_EQ(crypto_pwhash_str_alg(text, plain, std::strlen(plain), passes, memory,
                                  crypto_pwhash_ALG_ARGON2ID13),
            0);
  return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  return text.replace(at, from.size(), to);
}

class Argon2CheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_GE(sodium_init(), 0);
    stored_ = MakeHash("right horse", crypto_pwhash_OPSLIMIT_INTERACTIVE,
                       crypto_pwhash_MEMLIMIT_INTERACTIVE);
  }
  static std::string stored_;
};

std::string Argon2CheckTest::stored_;

// Hashes of other costs are checked too, and the memory kept for one size is replaced for
// the next; giving it back only costs the next check a mapping.
TEST_F(Argon2CheckTest, ChecksHashesOfAnyCostAgainstTheRightPasswordOnly) {
  const std::string small = MakeHash("tüv 'quote", 3, 8u << 20);
  struct Case {
    const std::string* hash;
    std::string plain;
    bool matches;
  };
  const Case cases[] = {
      {&stored_, "right horse", true}, {&stored_, "right horsE", false},
      {&stored_, "", false},           {&small, "tüv 'quote", true},
      {&small, "tüv 'quote ", false},  {&stored_, "right horse", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hrzsrv::CheckArgon2id(*c.hash, c.plain), c.matches) << c.plain << " / " << *c.hash;
  }
  hrzsrv::ReleaseArgon2CheckMemory();
  EXPECT_TRUE(hrzsrv::CheckArgon2id(stored_, "right horse"));
}

// A damaged or forged string never matches, however little of it is left to compare, and
// one asking for absurd costs is refused before any work.
TEST_F(Argon2CheckTest, AStringOfAnyOtherFormNeverMatches) {
  const std::string head = stored_.substr(0, stored_.rfind('$') + 1);
  const std::string hashField = stored_.substr(head.size());
  const std::string forms[] = {
      "",
      "not a hash",
      Replaced(stored_, "$argon2id$", "$argon2i$"),
      Replaced(stored_, "v=19", "v=16"),
      Replaced(stored_, "m=65536", "m=2000000"),
      Replaced(stored_, "t=2", "t=4000000000"),
      Replaced(stored_, "p=1", "p=0"),
      Replaced(stored_, "m=65536", "m=-1"),
      Replaced(stored_, ",t=2", ""),
      head,                                    // no hash at all
      head + hashField.substr(0, 11),          // 8 bytes of it
      stored_ + "$",                           // something after it
      stored_ + "=",                           // padded
      Replaced(stored_, "$" + hashField, ""),  // the salt taken for the hash
  };
  for (const std::string& form : forms) {
    EXPECT_FALSE(hrzsrv::CheckArgon2id(form, "right horse")) << form;
  }
}

// Each thread keeps memory of its own: two checks at once do not share a region.
TEST_F(Argon2CheckTest, ChecksOnTwoThreadsAtOnceEachAnswerForThemselves) {
  bool first = false, second = true;
  std::thread right([&] { first = hrzsrv::CheckArgon2id(stored_, "right horse"); });
  std::thread wrong([&] { second = hrzsrv::CheckArgon2id(stored_, "wrong horse"); });
  right.join();
  wrong.join();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

}  // namespace
