// Stored documents that fail to read ("gbconfig", "adconfig": too deep, too big, a number out of
// range, not an object, cut off) are set aside at launch with an error line and the shipped copy is
// used, so the launch and a level win that reads the advert parameters both work.
#include <gtest/gtest.h>

#include <string>

#include "sdk/KEMBManager.h"
#include "sdk/KEMBUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/ads/AdsFixture.h"

namespace {

using Kemb::AdvertManager;
using Kemb::KEMBManager;
using Kemb::KEMBUtil;

std::string DeepUnder(const std::string& key, size_t depth) {
  return "{\"channel\":\"googleplay\",\"" + key + "\":" + std::string(depth, '[') + std::string(depth, ']') +
         "}";
}

struct BadCopy {
  const char* name;
  std::string text;
  std::string reason;  // in the error line
  bool keptAside;      // false: over the size limit, dropped
};

const std::vector<BadCopy>& BadCopies() {
  static const std::vector<BadCopy> copies = {
      {"100,000-deep array", DeepUnder("advertparam_levelend_it_levelinterval", 100'000),
       "nesting deeper than 64 levels", true},
      {"number out of range", R"({"channel":"googleplay","advertparam_levelend_it_lowerlevel":1e309})",
       "number out of range", true},
      {"over the size limit", "{\"channel\":\"googleplay\",\"x\":\"" + std::string(2 << 20, 'x') + "\"}",
       "more than the limit of 1048576", false},
      {"not an object", R"(["channel","googleplay"])", "must be a JSON object, not array", true},
      {"cut off", R"({"channel":"googleplay","vendorList":[)", "not valid JSON", true},
  };
  return copies;
}

class StoredDocumentTest : public adstest::AdsTest {
 protected:
  void launchAndWin() {
    KEMBManager::init();
    KEMBManager::levelStart(nullptr, std::string("3"), 3, std::string("0"));
    KEMBManager::levelSuccess(nullptr, std::string("3"), 3, std::nullopt, std::string("0"), true);
  }
  std::string errorLines() const {
    std::string out;
    for (const auto& line : platform_.log().lines())
      if (line.find("set aside") != std::string::npos || line.find("dropped") != std::string::npos)
        out += line + "\n";
    return out;
  }
};

TEST_F(StoredDocumentTest, AnUnreadableStoredCopyIsSetAsideAndTheShippedCopyUsed) {
  for (const char* tag : {KEMBUtil::PREFERENCE_TAG_GBCONFIG, KEMBUtil::PREFERENCE_TAG_ADCONFIG}) {
    for (const BadCopy& c : BadCopies()) {
      SCOPED_TRACE(std::string(tag) + ": " + c.name);
      nextLaunch();
      platform_.log().clear();
      KEMBUtil::delPreference(std::string(tag) + "_aside");
      KEMBUtil::setPreferenceString(tag, c.text);

      launchAndWin();

      const std::string lines = errorLines();
      EXPECT_NE(lines.find("KEMBMSG KEMBUtil stored " + std::string(tag) + ": "), std::string::npos) << lines;
      EXPECT_NE(lines.find(c.reason), std::string::npos) << lines;
      EXPECT_LT(lines.size(), 400u) << "the line must not carry the document";
      EXPECT_EQ(KEMBUtil::getPreferenceString(tag), std::nullopt);
      EXPECT_EQ(KEMBUtil::getPreferenceString(std::string(tag) + "_aside"),
                c.keptAside ? std::optional<std::string>(c.text) : std::nullopt);
      // The shipped copies are in use: its app name, its pacing parameters, its placements.
      EXPECT_EQ(KEMBManager::state().m_appname, std::optional<std::string>("Mirrorshot"));
      EXPECT_TRUE(logged("showOrLoadAdvertmentByParam advert param lowerlevel 2 levelinterval 2 level 3"));
      EXPECT_NE(AdvertManager::Instance()->getPlacement(std::string("levelend_it")), nullptr);
      for (const auto& line : platform_.log().lines())
        EXPECT_LT(line.size(), KEMBUtil::kLogDocumentBytes + 200) << line.substr(0, 200);
      // The next launch starts clean: nothing is set aside again.
      freshSdk();
      platform_.log().clear();
      launchAndWin();
      EXPECT_EQ(errorLines(), "");
    }
  }
}

// The document lines are the document, up to the reader's limit of 1 MB.
TEST_F(StoredDocumentTest, ALargeReadableDocumentIsLoggedWhole) {
  const std::string doc =
      "{\"channel\":\"googleplay\",\"appname\":\"Big\",\"x\":\"" + std::string(100'000, 'x') + "\"}";
  KEMBUtil::setPreferenceString(KEMBUtil::PREFERENCE_TAG_GBCONFIG, doc);
  KEMBManager::init();
  EXPECT_EQ(KEMBManager::state().m_appname, std::optional<std::string>("Big"));
  const std::string prefix = "KEMBManager read localCFG ";
  bool found = false;
  for (const auto& line : platform_.log().lines())
    if (line.find(prefix) != std::string::npos) {
      found = true;
      EXPECT_EQ(line.substr(line.find(prefix) + prefix.size()), doc)
          << "the whole document, nothing after it";
    }
  EXPECT_TRUE(found);
}

}  // namespace
