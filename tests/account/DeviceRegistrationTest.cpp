/*
 * Drives RegisterDevice against a local HTTPS test server and checks the form it posts, the guard
 * against overlapping calls and what it keeps from the reply. A test sets the canned reply first,
 * starts the request, then steps engine frames until the completion event has been raised and no
 * request routine is left. After that it compares the recorded request, the update fields on
 * Services, the stored settings and the log.
 */
#include "AccountTestSupport.h"

namespace bf::test {
namespace {

class DeviceRegistration : public AccountTest {
protected:
    // Subscribed for the whole test, so its count adds up over several registrations.
    EventSpy completed{services.onRegisterDeviceCompleted};

    // The count is the total since the test began, not since the latest call. Waiting for the
    // routines as well as the event keeps a test from looking at state while a request is still
    // running, or while a handler has just started another.
    bool WaitFor(int count = 1) {
        return StepUntil([&] { return completed.Count() >= count && services.RoutineCount() == 0; });
    }
};

TEST_F(DeviceRegistration, SendsTheThirtyEightDeviceFieldsInOrder) {
    auto& device = engine.platform.device;
    device.deviceUniqueIdentifier = "uid-1";
    device.deviceModel = "Model X";
    device.graphicsDeviceID = 4242;
    device.graphicsMemorySize = 2048;
    device.processorCount = 8;
    device.supportsGyroscope = false;
    device.supportsShadows = true;
    device.supportsStencil = 8;
    engine.platform.configuration.Set(Configuration::Version, "1.2.3");
    server.ReplyWith(Ok(
        R"({"hasError":false,"device_id":1,"release_manager":{"update_required":false,"update_url":""}})"));
    services.RegisterDevice();
    ASSERT_TRUE(WaitFor());

    const auto request = server.Requests().front();
    EXPECT_EQ(request.path, "/game_register/register_device.php");
    // Properties the test leaves alone are still sent, as "unknown", 0 or false, so a missing
    // capability never shortens the form. supportsStencil is a number here, unlike its boolean
    // neighbours.
    const Fields expected{
        {"deviceUniqueIdentifier", "uid-1"},
        {"deviceModel", "Model X"},
        {"deviceName", "unknown"},
        {"operatingSystem", "unknown"},
        {"graphicsDeviceID", "4242"},
        {"graphicsDeviceName", "unknown"},
        {"graphicsDeviceVendor", "unknown"},
        {"graphicsDeviceVersion", "unknown"},
        {"graphicsMemorySize", "2048"},
        {"graphicsShaderLevel", "0"},
        {"maxTextureSize", "0"},
        {"processorCount", "8"},
        {"processorFrequency", "0"},
        {"processorType", "unknown"},
        {"graphicsMultiThreaded", "false"},
        {"supportedRenderTargetCount", "0"},
        {"supports3DTextures", "false"},
        {"supportsAccelerometer", "false"},
        {"supportsComputeShaders", "false"},
        {"supportsGyroscope", "false"},
        {"supportsImageEffects", "false"},
        {"supportsInstancing", "false"},
        {"supportsLocationService", "false"},
        {"supportsRawShadowDepthSampling", "false"},
        {"supportsRenderTextures", "false"},
        {"supportsRenderToCubemap", "false"},
        {"supportsShadows", "true"},
        {"supportsSparseTextures", "false"},
        {"supportsStencil", "8"},
        {"supportsVibration", "false"},
        {"systemMemorySize", "0"},
        {"screen_width", "1080"},
        {"screen_height", "1920"},
        {"resolution", "1080_1920"},
        {"game", "brinefleet"},
        {"game_version", "1.2.3"},
        {"release_operating_system", "ios"},
        {"personName", "unknown"},
    };
    EXPECT_EQ(request.Fields(), expected);
    EXPECT_EQ(expected.size(), 38u);

    // A display resolution the platform reports goes into "resolution"; the screen area stays.
    device.displayWidth = 2560;
    device.displayHeight = 1440;
    device.isAndroid = true;
    // Builds the form from the current device values without sending it. Indexes count from zero:
    // 33 is resolution, 31 is screen_width and 36 is release_operating_system, so inserting a
    // field earlier in the form shifts all three.
    const auto form = services.DeviceRegistrationForm();
    EXPECT_EQ(form.Fields()[33].value, "2560_1440");
    EXPECT_EQ(form.Fields()[31].value, "1080");
    EXPECT_EQ(form.Fields()[36].value, "android");
}

TEST_F(DeviceRegistration, RunsOnceAtATimeAndAHandlerMayStartTheNext) {
    server.ReplyWith(Ok(
        R"({"hasError":false,"device_id":3,"release_manager":{"update_required":false,"update_url":""}})"));
    services.RegisterDevice();
    EXPECT_TRUE(services.RegisteringDevice);
    services.RegisterDevice();
    ASSERT_TRUE(WaitFor());
    // Extra frames give a wrongly queued second request time to show up before the counts are
    // compared.
    engine.StepFrames(3);
    EXPECT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(completed.Count(), 1);
    EXPECT_FALSE(services.RegisteringDevice);

    bool sawGuardClear = false;
    bool restarted = false;
    // The handler also hears the completion of the request it starts itself, so the restarted flag
    // stops an endless chain. The guard is read before RegisterDevice is called, because that call
    // sets it again at once. One request from above, one from below and one from the handler make
    // three.
    auto again =
        services.onRegisterDeviceCompleted.Subscribe([&](Services& sender, const ServicesEventArgs&) {
            if (!restarted) {
                restarted = true;
                sawGuardClear = !sender.RegisteringDevice;
                sender.RegisterDevice();
            }
        });
    services.RegisterDevice();
    ASSERT_TRUE(WaitFor(3));
    again.Disconnect();
    EXPECT_TRUE(sawGuardClear);
    EXPECT_EQ(server.RequestCount(), 3);
}

// The fractional id 17.9 is cut to 17, and the same value must appear in the event, in the live
// settings and in the saved copy, with exactly one save. The update address is kept
// percent-encoded as received, and the session value "none" must not reach the log.
TEST_F(DeviceRegistration, ADeviceIdIsReturnedRememberedAndSavedAtOnce) {
    server.ReplyWith(Ok(R"({"hasError":false,"device_id":17.9,"session":"none",
        "release_manager":{"update_required":true,"update_url":"https%3A%2F%2Fstore.example%2Fapp%3Fid%3D1"}})"));
    const int saves = engine.platform.settings.SaveCount();
    services.RegisterDevice();
    ASSERT_TRUE(WaitFor());
    EXPECT_TRUE(completed.Last().success);
    EXPECT_EQ(completed.Last().resultInt, 17);
    EXPECT_EQ(engine.platform.settings.GetInt("device_id"), 17);
    EXPECT_EQ(engine.platform.settings.SaveCount(), saves + 1);
    EXPECT_EQ(std::get<int>(engine.platform.settings.Saved().at("device_id")), 17);
    EXPECT_TRUE(services.updateRequired);
    EXPECT_EQ(services.updateUrl, "https%3A%2F%2Fstore.example%2Fapp%3Fid%3D1");
    EXPECT_TRUE(Logged("RegisterDeviceImpl=>{\"hasError\":false"));
    EXPECT_FALSE(Logged("none"));
}

// The update demand is applied although hasError is true, while the id 5 in the same reply is
// ignored: the event carries 0 and no setting is written.
TEST_F(DeviceRegistration, ARefusalStillAppliesTheUpdateDemandButStoresNoId) {
    server.ReplyWith(Ok(R"({"hasError":true,"error":"Old client","device_id":5,
        "release_manager":{"update_required":true,"update_url":"u"}})"));
    services.RegisterDevice();
    ASSERT_TRUE(WaitFor());
    EXPECT_FALSE(completed.Last().success);
    EXPECT_EQ(completed.Last().error, "Old client");
    EXPECT_EQ(completed.Last().resultInt, 0);
    EXPECT_TRUE(services.updateRequired);
    EXPECT_EQ(services.updateUrl, "u");
    EXPECT_FALSE(engine.platform.settings.HasKey("device_id"));
}

TEST_F(DeviceRegistration, FailuresKeepWhatWasReadBeforeThemAndStoreNoId) {
    struct Case {
        std::string what;
        std::string body;
        std::string error;
        bool updateRequired;
        // An empty text means the value set before the request was left alone; no value means the
        // reply held something other than a string.
        std::optional<std::string> updateUrl;
    };
    // The rows pin the order of reading: update_required, then update_url, then device_id. Without
    // update_url the demand is already true when reading fails, and without device_id the 7 has
    // already turned the address into no value. In the last row the root, release_manager, more,
    // the array and the object in it make five levels; that check comes before any field is read,
    // so update_required stays false.
    const std::vector<Case> cases{
        {"not JSON", "oops", "The reply is not a JSON object.", false, ""},
        {"no release_manager", R"({"hasError":false,"device_id":1})", "The reply lacks \"release_manager\".",
         false, ""},
        {"no update_url", R"({"hasError":false,"device_id":1,"release_manager":{"update_required":true}})",
         "The reply lacks \"release_manager\".\"update_url\".", true, ""},
        {"release_manager not an object", R"({"hasError":false,"device_id":1,"release_manager":[true,"x"]})",
         "The reply lacks \"release_manager\".\"update_required\".", false, ""},
        {"no device_id", R"({"hasError":false,"release_manager":{"update_required":false,"update_url":7}})",
         "The reply lacks \"device_id\".", false, std::nullopt},
        {"five levels", R"({"hasError":false,"device_id":1,"release_manager":{"update_required":true,
            "update_url":"x","more":{"a":[{"b":1}]}}})",
         "The reply nests deeper than 4 levels.", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services.updateRequired = false;
        services.updateUrl = "";
        engine.platform.log.Clear();
        server.ReplyWith(Ok(c.body));
        const int before = completed.Count();
        services.RegisterDevice();
        ASSERT_TRUE(WaitFor(before + 1));
        EXPECT_FALSE(completed.Last().success);
        EXPECT_EQ(completed.Last().error, c.error);
        EXPECT_EQ(services.updateRequired, c.updateRequired);
        EXPECT_EQ(services.updateUrl, c.updateUrl);
        EXPECT_FALSE(engine.platform.settings.HasKey("device_id"));
        EXPECT_EQ(Lines().back(), c.error);
    }

    // Four levels are within the limit.
    server.ReplyWith(Ok(R"({"hasError":false,"device_id":2,"release_manager":{"update_required":false,
        "update_url":"","more":{"a":[1]}}})"));
    services.RegisterDevice();
    // Six failed cases plus this reply make seven events in total.
    ASSERT_TRUE(WaitFor(static_cast<int>(cases.size()) + 1));
    EXPECT_TRUE(completed.Last().success);
    EXPECT_EQ(engine.platform.settings.GetInt("device_id"), 2);
}

TEST_F(DeviceRegistration, HidingServicesMidRequestClearsTheGuard) {
    server.ReplyWith(Reply{200, "OK", "", true});
    services.RegisterDevice();
    // Hiding must interrupt a request that has reached the server, not one still waiting to be
    // sent.
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() == 1; }));
    object.SetActive(false);
    engine.Step();
    EXPECT_FALSE(services.RegisteringDevice);
    object.SetActive(true);
    engine.Step();
    server.ReplyWith(Ok(
        R"({"hasError":false,"device_id":9,"release_manager":{"update_required":false,"update_url":""}})"));
    // A guard left set would make this call do nothing, and WaitFor would fail.
    services.RegisterDevice();
    ASSERT_TRUE(WaitFor());
    EXPECT_EQ(completed.Last().resultInt, 9);
}

} // namespace
} // namespace bf::test
