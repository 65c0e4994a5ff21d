// The About panel and the share button against a recording host, and the facade's share, mail
// and quit calls.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/UIButton.h"
#include "engine/UIText.h"
#include "engine/World.h"
#include "sdk/KEMBLocalization.h"
#include "sdk/KEMBManager.h"
#include "sdk/KEMBRuntime.h"
#include "sdk/KembAbout.h"
#include "sdk/KembShare.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestPlatform.h"

using Kemb::KembAbout;
using Kemb::KEMBManager;
using Kemb::KembShare;
using testsupport::RecordingHost;
using testsupport::ScopedRecordingHost;
using testsupport::TestPlatform;
using Args = std::vector<std::optional<std::string>>;

namespace {

// Drives the About panel by clicking its buttons, and the KEMBManager facade by direct calls, then
// checks what reached the recording host, the opened addresses and the log. The fixture builds the
// panel in a small world, runs one step so that the components start, and empties the log before a
// test begins. Host calls are recorded as lists of optional strings, which keeps none distinct
// from empty text, while the log lines show both as nothing.
std::vector<std::string> KembTexts(const engine::MemorySink& sink) {
  std::vector<std::string> out;
  for (auto& l : sink.lines())
    if (l.rfind("KEMBMSG", 0) == 0)
      out.push_back(l);
  return out;
}

// An About panel as a scene would hold it: buttons with a label child, the share button
// carrying a KembShare, the two texts.
class AboutPanel : public ::testing::Test {
 protected:
  // The fields of KembAbout have to be set before the step at the end, because Start reads them to
  // fill the texts and register the click handlers.
  AboutPanel() : platform_(engine::SystemLanguage::Chinese) {
    panel_ = world_.CreateObject("About");
    about_ = panel_->AddComponent<KembAbout>();
    about_->shareButton = button("Share", &shareLabel_);
    // KembShare sits on the share button's own object, and the tests read back through it the
    // subject and body that the panel hands over.
    share_ = shareButton()->gameObject().AddComponent<KembShare>();
    about_->privacyButton = button("Privacy", &privacyLabel_);
    about_->feedbackButton = button("Feedback", &feedbackLabel_);
    about_->closeButton = button("Close", nullptr);
    about_->appNameText = text("AppName");
    about_->appVersionText = text("Version");
    world_.Step(0.02f);  // runs Start
    // Drops what start-up logged, so tests can compare the whole list of lines.
    platform_.log().clear();
  }

  // Creates a button under the panel and returns a handle to it. When `label` is given, a text
  // child is created and its pointer stored there; null means a button without a label, as for
  // Close.
  engine::Handle<engine::UIButton> button(const std::string& name, engine::UIText** label) {
    engine::GameObject* o = world_.CreateObject(name, &panel_->transform());
    auto* b = o->AddComponent<engine::UIButton>();
    if (label)
      *label = world_.CreateObject(name + "Label", &o->transform())->AddComponent<engine::UIText>();
    return b->handle<engine::UIButton>();
  }
  engine::Handle<engine::UIText> text(const std::string& name) {
    return world_.CreateObject(name, &panel_->transform())
        ->AddComponent<engine::UIText>()
        ->handle<engine::UIText>();
  }
  engine::UIButton* shareButton() { return about_->shareButton.get(); }

  // Members are built in this order and destroyed in reverse, so the world and its components go
  // first, while the SDK scope, the host and the platform still exist.
  TestPlatform platform_;
  ScopedRecordingHost host_;
  Kemb::KEMBRuntime::Scope sdk_{Kemb::KEMBRuntime::Networks::Manual};  // a fresh string table
  engine::World world_;
  engine::GameObject* panel_ = nullptr;
  KembAbout* about_ = nullptr;
  KembShare* share_ = nullptr;
  engine::UIText* shareLabel_ = nullptr;
  engine::UIText* privacyLabel_ = nullptr;
  engine::UIText* feedbackLabel_ = nullptr;
};

}  // namespace

TEST_F(AboutPanel, StartUpFillsTheTextsAndRegistersOneHandlerPerButton) {
  EXPECT_EQ(about_->appNameText->text, "镜面射击");
  EXPECT_EQ(about_->appVersionText->text, platform_.platform().app().version());
  EXPECT_FALSE(about_->appVersionText->text.empty());
  EXPECT_EQ(privacyLabel_->text, "隐私政策");
  EXPECT_EQ(feedbackLabel_->text, "意见反馈");
  EXPECT_EQ(shareLabel_->text, "");  // the share button's label is scene content
  for (auto* b : {about_->privacyButton.get(), about_->feedbackButton.get(), about_->closeButton.get(),
                  about_->shareButton.get()})
    EXPECT_EQ(b->listenerCount(), 1u);
}

TEST_F(AboutPanel, WithoutParametersPrivacyDoesNothingAndShareSharesNone) {
  about_->privacyButton->Click();
  EXPECT_TRUE(platform_.platform().app().openedUrls().empty());
  shareButton()->Click();
  ASSERT_EQ(host_->calls().size(), 1u);
  EXPECT_EQ(host_->calls()[0].method, "shareString");
  // The host must receive none for both arguments, not empty strings. The log line below cannot
  // show the difference: it leaves two spaces after "subject" and one at the end.
  EXPECT_EQ(host_->calls()[0].args, (Args{std::nullopt, std::nullopt}));
  EXPECT_EQ(KembTexts(platform_.log()),
            std::vector<std::string>{"KEMBMSG KEMBManager adver shareString subject  body "});
}

TEST_F(AboutPanel, ParametersSetSharingAndKeepEarlierAddresses) {
  about_->setAboutParam("Mirrorshot", "Try it | now", "https://example.test/privacy", "https://bbs.test");
  shareButton()->Click();
  about_->privacyButton->Click();
  // The newest share call is the one checked, since the recorder keeps the earlier ones too.
  EXPECT_EQ(host_->callsOf("shareString").back().args, (Args{"Mirrorshot", "Try it | now"}));
  EXPECT_EQ(platform_.platform().app().openedUrls(),
            std::vector<std::string>{"https://example.test/privacy"});

  // None keeps the earlier addresses; a subject with a none body shares none as the text.
  about_->setAboutParam("Again", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(about_->privacy(), std::optional<std::string>("https://example.test/privacy"));
  EXPECT_EQ(about_->bbs(), std::optional<std::string>("https://bbs.test"));
  shareButton()->Click();
  // The subject and body are replaced on every call, unlike the addresses: the earlier "Try it |
  // now" must not linger.
  EXPECT_EQ(host_->callsOf("shareString").back().args, (Args{"Again", std::nullopt}));
}

// Hiding works one way. The second call has a subject and its values do reach KembShare, yet the
// button stays inactive, so whoever sets the parameters cannot bring it back by calling again.
TEST_F(AboutPanel, NoneSubjectHidesTheShareButtonForGood) {
  about_->setAboutParam(std::nullopt, "body", std::nullopt, std::nullopt);
  EXPECT_FALSE(shareButton()->gameObject().activeSelf());
  EXPECT_EQ(share_->shareSubject(), std::nullopt);
  about_->setAboutParam("Subject", "Body", std::nullopt, std::nullopt);
  EXPECT_FALSE(shareButton()->gameObject().activeSelf());
  EXPECT_EQ(share_->shareSubject(), std::optional<std::string>("Subject"));
  EXPECT_EQ(share_->shareBody(), std::optional<std::string>("Body"));
}

TEST_F(AboutPanel, FeedbackMailsTheSettingAddressWithTheLocalizedSubjectAndNoBody) {
  about_->feedbackButton->Click();
  // The second click must send a second mail, which shows that the handler stays registered after
  // use.
  about_->feedbackButton->Click();
  auto mails = host_->callsOf("mailString");
  ASSERT_EQ(mails.size(), 2u);
  for (auto& m : mails)
    EXPECT_EQ(m.args,
              (Args{platform_.platform().settings().get("feedback_address"), "意见反馈", std::nullopt}));
  // Guards the comparison above, which would also pass if the setting and the argument were both
  // empty.
  EXPECT_FALSE(mails[0].args[0]->empty());
  auto lines = KembTexts(platform_.log());
  ASSERT_EQ(lines.size(), 2u);
  // The line carries the subject and an empty body but no address.
  EXPECT_EQ(lines[0], "KEMBMSG KEMBManager adver mailString subject 意见反馈 body ");
}

// Closing deactivates the panel's object and makes no host call, so it is neither a quit nor a
// share.
TEST_F(AboutPanel, CloseHidesThePanelOnly) {
  about_->closeButton->Click();
  EXPECT_FALSE(panel_->activeSelf());
  EXPECT_TRUE(host_->calls().empty());
}

TEST(KEMBManagerHostCalls, ShareMailAndQuitPassTheirArgumentsInOrder) {
  TestPlatform platform;
  ScopedRecordingHost host;
  // The bar, the comma and the line break must arrive unchanged, as separate arguments and without
  // escaping.
  KEMBManager::shareString("Sub|ject", "Bo,dy\n2");
  KEMBManager::mailString("someone@example.test", "Hi", "Text");
  KEMBManager::CallQuit("Adcontrol");
  KEMBManager::setAppRunCount(4);

  ASSERT_EQ(host->calls().size(), 4u);
  EXPECT_EQ(host->calls()[0].method, "shareString");
  EXPECT_EQ(host->calls()[0].args, (Args{"Sub|ject", "Bo,dy\n2"}));
  EXPECT_EQ(host->calls()[1].method, "mailString");
  EXPECT_EQ(host->calls()[1].args, (Args{"someone@example.test", "Hi", "Text"}));
  EXPECT_EQ(host->calls()[2].method, "Quit");
  EXPECT_EQ(host->calls()[2].args, (Args{"Adcontrol"}));
  EXPECT_EQ(host->calls()[3].method, "setAppRunCount");
  // The recorder holds arguments as text, so the number 4 is compared as "4".
  EXPECT_EQ(host->calls()[3].args, (Args{"4"}));

  // The address is never logged; quitting writes no line.
  std::vector<std::string> expected = {"KEMBMSG KEMBManager adver shareString subject Sub|ject body Bo,dy\n2",
                                       "KEMBMSG KEMBManager adver mailString subject Hi body Text"};
  // Comparing the whole list also proves that CallQuit and setAppRunCount added no line of their
  // own.
  EXPECT_EQ(KembTexts(platform.log()), expected);
}
