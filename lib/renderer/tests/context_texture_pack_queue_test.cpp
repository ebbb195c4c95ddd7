// The texture-pack actions of the mod options: an installed queue gets each
// in the order made; without one they are dropped and the first drop alone
// is reported.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "glint/glint_context.h"

namespace xlateui::renderer::test {
namespace {

class RecordingQueue final : public TexturePackActionQueue {
public:
    void enable_secondary(const std::string& mod_id) override { actions.push_back("+" + mod_id); }
    void disable_secondary(const std::string& mod_id) override { actions.push_back("-" + mod_id); }
    std::vector<std::string> actions;
};

TEST(TexturePackQueue, AnInstalledQueueGetsEveryActionAndWithoutOneTheyAreDroppedWithOneLine) {
    RecordingQueue queue;
    set_texture_pack_action_queue(&queue);
    testing::internal::CaptureStderr();
    queue_secondary_texture_pack_enable("hd");
    queue_secondary_texture_pack_disable("hd");
    queue_secondary_texture_pack_enable("other");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(queue.actions, (std::vector<std::string>{"+hd", "-hd", "+other"}));

    set_texture_pack_action_queue(nullptr);
    testing::internal::CaptureStderr();
    queue_secondary_texture_pack_disable("hd");
    queue_secondary_texture_pack_enable("hd");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[brx][ui] the renderer takes no texture-pack actions: disabling the pack of mod 'hd' is dropped\n");
    EXPECT_EQ(queue.actions.size(), 3u) << "the queue taken out gets nothing more";
}

} // namespace
} // namespace xlateui::renderer::test
