#include "check/Check.h"

#include "check/Files.h"
#include "check/Surroundings.h"
#include "platform/base/System.h"
#include "platform/config/Configuration.h"
#include "support/PacketServer.h"
#include "support/TestBus.h"
#include "support/XServer.h"

#include <gmock/gmock.h>

using namespace Check;
using Platform::Configuration;
using testing::AllOf;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace
{

auto isRow(const std::string& what, State state, const std::string& found, const std::string& whatToDo = {})
{
    return AllOf(Field("what", &Row::what, HasSubstr(what)), Field("state", &Row::state, state),
                 Field("found", &Row::found, HasSubstr(found)),
                 Field("what to do", &Row::whatToDo, HasSubstr(whatToDo)));
}

class CheckTest : public testing::Test
{
protected:
    ~CheckTest() override
    {
        Configuration::get() = before;
        folder.deleteRecursively();
    }

    static Configuration& configuration() { return Configuration::get(); }
    juce::File made(const char* name, const juce::String& text = "x") const
    {
        const auto file = folder.getChildFile(name);
        folder.createDirectory();
        file.replaceWithText(text);
        return file;
    }

    const Configuration before = Configuration::get();
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("headunit-check-" + juce::Uuid().toString());
};

} // namespace

TEST_F(CheckTest, WrittenFoldersAreMadeAndOthersHaveToBeThere)
{
    EXPECT_THAT(folders(), Each(Field(&Row::state, State::ok)));
    configuration().systemPath = folder.getFullPathName() + "/new/System/";
    configuration().resourcePath = folder.getFullPathName() + "/none/";
    configuration().mediaRoot = folder.getFullPathName() + "/media/";
    EXPECT_THAT(folders(), AllOf(Contains(isRow("settings", State::ok, "will be made")),
                                 Contains(isRow("resources", State::missing, "no such folder", "unit.resource_path")),
                                 Contains(isRow("mount points", State::note, "no such folder", "unit.media_root"))));
    EXPECT_FALSE(folder.exists()) << "a look makes nothing";
}

TEST_F(CheckTest, ResourcesOfTheBuildAreWhole)
{
    EXPECT_THAT(resources(), Contains(isRow("resource pack", State::missing, "CommonRes.spp", "unit.resource_path")));
    configuration().resourcePath = HEADUNIT_BUILD_DIR "/resources/";
    configuration().profilePath = HEADUNIT_BUILD_DIR "/resources/profile/";
    EXPECT_THAT(resources(), Not(Contains(Field(&Row::state, State::missing))));
    configuration().profilePath = made("alert_49.wav").getParentDirectory().getFullPathName() + "/";
    EXPECT_THAT(resources(), Contains(isRow("alert sound", State::missing, "no sound file", "unit.profile_path")));
}

TEST_F(CheckTest, StandInsDoForASimulatedDspOnly)
{
    EXPECT_THAT(dspImages(), Each(isRow("DSP image", State::missing, "no such file", "the DSP's maker")));
    configuration().resourcePath = HEADUNIT_BUILD_DIR "/resources/";
    EXPECT_THAT(dspImages(), Each(isRow("DSP image", State::missing, "a stand-in", "the DSP's maker into ")));
    configuration().spi2 = "socket:/x";
    EXPECT_THAT(dspImages(), Each(isRow("DSP image", State::ok, "simulated")));
}

TEST_F(CheckTest, ProgramsAreThereAndCanBeExecuted)
{
    const auto file = made("Radio");
    configuration().programs = { { Pubhead::mbFM, file.getFullPathName() },
                                 { Pubhead::mbAM, folder.getChildFile("none").getFullPathName() } };
    configuration().backgroundPrograms = { { Pubhead::mbMainMenu, file.getFullPathName() } };
    EXPECT_THAT(programs(), ElementsAre(isRow("mbAM", State::missing, "no such file"),
                                        isRow("mbFM", State::missing, "cannot be executed", "chmod +x"),
                                        isRow("mbMainMenu in the background", State::missing, "cannot be executed"),
                                        isRow("pages without a program", State::note, "mbMainMenu mbSetup mbStandby",
                                              "[programs]")));
    file.setExecutePermission(true);
    EXPECT_THAT(programs(), Contains(isRow("mbFM", State::ok, "Radio")));
}

TEST_F(CheckTest, KeysOfUpdatesAreReadable)
{
    EXPECT_THAT(updateKeys(), ElementsAre(isRow("update keys", State::note, "every update program is started")));
    configuration().updateKeys = folder.getFullPathName() + "/";
    EXPECT_THAT(updateKeys(), ElementsAre(isRow("update keys", State::missing, "no *.pem")));
    made("a.pem", "-----BEGIN PUBLIC KEY-----\n");
    EXPECT_THAT(updateKeys(), ElementsAre(isRow("update keys", State::ok, "1 in ")));
    made("b.pem", "-----BEGIN PRIVATE KEY-----\n");
    EXPECT_THAT(updateKeys(), ElementsAre(isRow("update keys", State::missing, "b.pem: no public key")));
}

TEST_F(CheckTest, TheBusIsReachedAndTheEnginesNameIsFree)
{
    EXPECT_THAT(bus(), ElementsAre(isRow("message bus", State::missing, "no session bus", "ipc.address")));
    configuration().ipcAddress = "unix:path=/nowhere";
    EXPECT_THAT(bus(), ElementsAre(isRow("message bus", State::missing, "No such file", "headunit-bus.socket")));
    const TestBus server;
    EXPECT_THAT(bus(), ElementsAre(isRow("message bus", State::ok, ""),
                                   isRow("name", State::ok, "com.corvane.AppMain is free")));
    EXPECT_THAT(bus(), Contains(isRow("name", State::ok, "is free"))) << "given back";

    sd_bus* raw = nullptr;
    ASSERT_GE(sd_bus_new(&raw), 0);
    const Platform::SdBus other(raw);
    ASSERT_GE(sd_bus_set_address(raw, server.address().toRawUTF8()), 0);
    ASSERT_GE(sd_bus_set_bus_client(raw, 1), 0);
    ASSERT_GE(sd_bus_start(raw), 0);
    ASSERT_GE(sd_bus_request_name(raw, "com.corvane.AppMain", 0), 0);
    EXPECT_THAT(bus(),
                Contains(isRow("name", State::missing, "is held by test_check (process " + std::to_string(getpid()),
                               "end that program")));
}

/** To connect to the socket of a service would start the service: only its listener is looked for. */
TEST_F(CheckTest, SocketsOfServicesAreNotConnectedTo)
{
    EXPECT_THAT(sockets(), IsEmpty());
    folder.createDirectory();
    configuration().launchSocket = folder.getChildFile("launch").getFullPathName();
    configuration().launchUser = "nobody-of-this-name";
    configuration().updateSocket = made("update").getFullPathName();
    const auto lacks = isRow("update socket", State::missing, "nobody listens", "headunit-update.socket");
    EXPECT_THAT(sockets(),
                ElementsAre(isRow("launch socket", State::missing, "nobody listens", "headunit-launch.socket"),
                            isRow("user of the programs", State::missing, "no such user", "--ingroup headunit"),
                            lacks));
    configuration().launchUser = "nobody";
    const PacketServer service(configuration().launchSocket, [](const Packet&) { return std::nullopt; });
    EXPECT_THAT(sockets(), ElementsAre(isRow("launch socket", State::ok, "launch"), lacks));
    EXPECT_EQ(service.accepted, 0);
}

TEST_F(CheckTest, TheDisplayIsLookedFor)
{
    configuration().display = "none";
    EXPECT_THAT(display(), ElementsAre(isRow("display", State::ok, "none is to be used")));
    configuration().display = "auto";
    EXPECT_THAT(display(), ElementsAre(isRow("display", State::missing, "\"none\"", "headunit-display.service")));
    const XServer server;
    if (!server.isRunning())
        GTEST_SKIP() << "no Xvfb";
    configuration().screenWidth = 1024;
    EXPECT_THAT(display(), ElementsAre(isRow("display", State::note, "800x480", "1024x480")));
    configuration().screenWidth = 800;
    EXPECT_THAT(display(), ElementsAre(isRow("display", State::ok, "800x480 pixels")));
}

/** The microcontroller's port and the SPI bus of a running engine are not opened a second time. */
TEST_F(CheckTest, ARunningEngineKeepsItsDevices)
{
    const auto engine = Platform::InstanceLock::take();
    const auto groups = lookAtUnit();
    const auto devices = std::ranges::find(groups, std::string("Devices"), &Group::title);
    ASSERT_NE(devices, groups.end());
    EXPECT_THAT(groups.front().rows, ElementsAre(isRow("engine", State::note, "an engine of this unit runs")));
    EXPECT_THAT(devices->rows, AllOf(Contains(isRow("microcontroller", State::note, "left alone")),
                                     Contains(isRow("DSP", State::note, "left alone"))));
}

TEST_F(CheckTest, TheTableAlignsAndTellsWhatToDo)
{
    const std::vector<Group> groups {
        { "Devices", { { "DSP", State::ok, "here", {} }, { "line 7", State::missing, "away", "look" } } }
    };
    EXPECT_EQ(tableOf(groups, false), "\nDevices\n"
                                      "  ok       DSP     here\n"
                                      "  missing  line 7  away\n"
                                      "                   -> look\n");
    EXPECT_THAT(tableOf(groups, true), HasSubstr("\033[31mmissing\033[0m  line 7"));
}
