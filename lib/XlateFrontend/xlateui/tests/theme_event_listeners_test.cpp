// Event attributes in documents: with no handler they make no listener; a
// handler's listener is shared by every element with the same value and gets
// the argument from the colon on.
#include <string>
#include <vector>

#include "core_support.h"
#include "xlateui/event_listeners.h"

namespace xlateui::test {
namespace {

class EventListenersTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        doc::RegisterEventListenerInstancer(&instancer);
        document = library.CreateDocument();
        document->Show(doc::ModalFlag::None, doc::FocusFlag::None);
    }
    void TearDown() override {
        document->SetInnerRML("");
        doc::RegisterEventListenerInstancer(nullptr);
        CoreTest::TearDown();
    }
    UiEventListenerInstancer instancer;
    doc::ElementDocument* document = nullptr;
};

TEST_F(EventListenersTest, AnOnclickWithoutAHandlerMakesNoListener) {
    document->SetInnerRML("<div onclick=\"open:settings\">a</div>");
    EXPECT_EQ(instancer.InstanceEventListener("open:settings", nullptr), nullptr);
    document->GetChild(0)->Click(); // nothing listens; nothing breaks
}

TEST_F(EventListenersTest, AHandlersListenerIsSharedAndTakesTheArgument) {
    std::vector<std::string> calls;
    instancer.add_handler("open", [&](const std::string& argument, doc::Event& event) {
        calls.push_back(argument + "/" + std::string(event.GetType()));
    });
    document->SetInnerRML("<div onclick=\"open:settings\">a</div><div onclick=\"open:settings\">b</div>"
                          "<div onclick=\"open\">c</div><div onnosuchevent=\"open\">d</div>");
    EXPECT_EQ(instancer.InstanceEventListener("open:settings", nullptr),
              instancer.InstanceEventListener("open:settings", nullptr));
    for (int i = 0; i < 4; i++) {
        document->GetChild(i)->Click();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{":settings/click", ":settings/click", "/click"}));
}

} // namespace
} // namespace xlateui::test
