// The dialog's operations through its presenter, on a fake view, against a peer socket on the
// loopback adapter with a short timeout: Status line texts, controls disabled and enabled again,
// the requests sent, and the idle state after each.
#include "dialog/main_dlg_presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "dialog/resource_ids.h"
#include "support/fake_view.h"
#include "support/loopback.h"
#include "support/packets.h"
#include "support/presenter_environment.h"
#include "text/text_catalogue.h"

namespace nw {
namespace {

using namespace std::chrono_literals;
using test::SearchAnswerPacket;

// Short exchange timeout, so a silent exchange ends quickly. Tests that must end only on a reply
// reopen with a longer one, and "nothing was sent" checks wait three times this long.
constexpr auto kTimeout = 40ms;
// MAC of the module that read, write, reset and focus tests select through ListModule; each
// request they check must carry it.
const MacAddress kMac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

// Each test gets a fake view, a loopback peer that stands in for the module and receives every
// request, and a free local port to which the peer broadcasts its answers.
class PresenterExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(kTimeout); }

  // A freshly initialised dialog whose port boxes name the peer and a free local port.
  void Open(std::chrono::milliseconds timeout, bool chinese = false) {
    // The old presenter is destroyed before the new one is constructed, so the two never exist at
    // once on the same view.
    presenter.reset();
    // The second environment argument is the settings directory; std::nullopt gives none here. The
    // flag picks the Chinese texts.
    presenter = std::make_unique<MainDlgPresenter>(
        view, test::TestEnvironment({timeout, 3}, std::nullopt, chinese));
    // The port boxes are overwritten only after OnInitDialog, so the test's peer and local ports
    // win over whatever initialisation put there.
    presenter->OnInitDialog();
    view.texts[IDC_DEVICE_PORT] = std::to_string(peer.port());
    view.texts[IDC_LOCAL_PORT] = std::to_string(localPort);
  }

  // Exposes the presenter's exchange state (busy, socket, request, parsed ports), which the tests
  // inspect directly.
  ExchangeContext& context() { return presenter->exchange(); }

  // Replaces the list with one row named "m" carrying mac and selects it, so read, write and reset
  // have a target.
  void ListModule(const MacAddress& mac) {
    view.rows = {{"m", "10.0.0.1", FormatMacText(mac)}};
    view.selectedRow = 0;
  }

  // Runs the view's queue until the exchange is over.
  bool Finish(std::chrono::milliseconds limit = 5s) {
    // The worker posts its updates to the fake view's queue, and nothing reaches the view until
    // this runs. Returns false if the exchange is still busy at the limit, so callers ASSERT on
    // it.
    return view.queue.RunUntil([this] { return !context().busy(); }, limit);
  }

  ModulePacket ReceivedRequest() {
    // Waits up to 2s for the datagram the presenter sent to the peer.
    auto d = peer.Receive(2s);
    EXPECT_TRUE(d.has_value()) << "no request reached the peer";
    // On silence it returns an empty packet, so the caller's comparisons fail instead of
    // dereferencing nothing.
    return d ? d->packet : ModulePacket{};
  }

  // The state every finished or refused exchange must leave: not busy, socket closed, request
  // cleared, and both the starting control and the adapter choice enabled again.
  void ExpectIdle(int reenabled) {
    EXPECT_FALSE(context().busy());
    EXPECT_FALSE(context().SocketOpen());
    EXPECT_TRUE(context().request.IsZero());
    EXPECT_TRUE(view.IsEnabled(reenabled));
    EXPECT_TRUE(view.IsEnabled(IDC_ADAPTER));
  }

  test::FakeView view;
  test::LoopbackPeer peer;
  // Chosen once per fixture: the presenter binds it, and every answer the peer broadcasts is aimed
  // at it.
  std::uint16_t localPort = test::FreeLoopbackPort();
  std::unique_ptr<MainDlgPresenter> presenter;  // last: it posts to the view
};

TEST_F(PresenterExchangeTest, SilentSearchReportsReceiveFailed) {
  // Before any reply, the status is set and the search and adapter controls are disabled at once.
  presenter->OnSearch();
  EXPECT_EQ(view.status(), "Operation status:Searching for devices...");
  EXPECT_FALSE(view.IsEnabled(IDC_SEARCH_MODULE));
  EXPECT_FALSE(view.IsEnabled(IDC_ADAPTER));
  EXPECT_EQ(ReceivedRequest(), BuildRequest(CMD_SEARCH));
  // No one answers, so the exchange ends only after the timeout. A search with no valid answer
  // reports a receive failure, not completion.
  ASSERT_TRUE(Finish());
  EXPECT_EQ(view.status(), "Operation status:Receive failed...");
  EXPECT_TRUE(view.rows.empty());
  ExpectIdle(IDC_SEARCH_MODULE);
}

TEST_F(PresenterExchangeTest, SearchListsEveryAnswerInArrivalOrder) {
  view.rows = {{"old", "1.1.1.1", "00:00:00:00:00:09"}};
  view.selectedRow = 0;
  // The list and its selection are cleared at once, before any answer arrives.
  presenter->OnSearch();
  EXPECT_TRUE(view.rows.empty()) << "a search starts from an empty list";
  EXPECT_EQ(view.selectedRow, -1);
  ReceivedRequest();
  // Each answer adds a row in arrival order, and duplicates are not merged. The first argument
  // becomes the MAC's last byte: 1 gives "00:00:00:00:00:01".
  peer.Broadcast(SearchAnswerPacket(1, "10.0.0.1", "Pump"), localPort);
  // An empty IP text is listed as an empty string, not skipped.
  peer.Broadcast(SearchAnswerPacket(2, "", "No IP"), localPort);
  peer.Broadcast(SearchAnswerPacket(1, "10.0.0.1", "Pump"), localPort);  // answers twice
  ASSERT_TRUE(Finish());
  const std::vector<ModuleRow> expected = {{"Pump", "10.0.0.1", "00:00:00:00:00:01"},
                                           {"No IP", "", "00:00:00:00:00:02"},
                                           {"Pump", "10.0.0.1", "00:00:00:00:00:01"}};
  EXPECT_EQ(view.rows, expected);
  EXPECT_EQ(view.status(), "Operation status:Search device completed!");
  ExpectIdle(IDC_SEARCH_MODULE);
}

// After the search: rows of modules sharing an IP, outside the adapter's subnet (a /8 around the
// test adapter's own address), with an IP text that is no address, or sharing a MAC with another
// IP or name are marked with their reasons, each tooltip saying why; the texts stay as received.
TEST_F(PresenterExchangeTest, SearchMarksConflictingRows) {
  // "Inside" shares the adapter's /8. Rows D and E use the same address, so rows 0, 4 and 5 all
  // carry the shared-IP mark.
  const std::string inside = test::LoopbackAdapter().ip;  // 127.0.0.1, or a test veth's address
  const std::string outside = "198.51.100.7";             // in no test adapter's /8
  presenter->OnSearch();
  ReceivedRequest();
  peer.Broadcast(SearchAnswerPacket(1, inside, "Inside"), localPort);
  peer.Broadcast(SearchAnswerPacket(2, outside, "A"), localPort);
  peer.Broadcast(SearchAnswerPacket(3, outside, "B"), localPort);
  peer.Broadcast(SearchAnswerPacket(4, "not an ip", "C"), localPort);
  peer.Broadcast(SearchAnswerPacket(5, inside, "D"), localPort);
  peer.Broadcast(SearchAnswerPacket(5, inside, "E"), localPort);  // one MAC, two names
  ASSERT_TRUE(Finish());
  ASSERT_EQ(view.rows.size(), 6u);
  EXPECT_EQ(view.rows[1].ip, outside);
  const std::map<int, ConflictFlags> expected = {{0, kConflictSharedIp},
                                                 {1, kConflictSharedIp | kConflictOutsideSubnet},
                                                 {2, kConflictSharedIp | kConflictOutsideSubnet},
                                                 {3, kConflictUnreadableIp},
                                                 {4, kConflictSharedIp | kConflictSharedMac},
                                                 {5, kConflictSharedIp | kConflictSharedMac}};
  EXPECT_EQ(view.marks, expected);
  const std::string shared = Text(TextId::WarningSharedIp, Language::kEnglish);
  const std::string beyond = Text(TextId::WarningOutsideSubnet, Language::kEnglish);
  // The tooltip joins the reasons with a newline, shared IP before outside subnet.
  EXPECT_EQ(presenter->ModuleRowWarning(view.marks[1]), shared + "\n" + beyond);
  EXPECT_EQ(presenter->ModuleRowWarning(view.marks[3]),
            Text(TextId::WarningUnreadableIp, Language::kEnglish));
  // A second search clears the marks at its start. Finish lets it end before the fixture is torn
  // down.
  presenter->OnSearch();
  EXPECT_TRUE(view.marks.empty()) << "a new search starts unmarked";
  ASSERT_TRUE(Finish());
}

TEST_F(PresenterExchangeTest, SearchAnswersShowInTheLanguagesCodePage) {
  // Replaces the fixture's presenter with one using the Chinese texts; the name bytes are then
  // read in that language's code page.
  Open(kTimeout, true);
  presenter->OnSearch();
  ReceivedRequest();
  peer.Broadcast(SearchAnswerPacket(1, "10.0.0.1", "\xB1\xC3"), localPort);  // GBK
  ASSERT_TRUE(Finish());
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(view.rows[0].name, "泵");
  EXPECT_EQ(view.status(), "操作状态:设备搜索完成!");
}

TEST_F(PresenterExchangeTest, DatagramsWithoutTheAwaitedMagicOrCodeAddNoRow) {
  presenter->OnSearch();
  ReceivedRequest();
  // Differs from a valid search answer only at byte 13, yet must add no row.
  ModulePacket noMagic = SearchAnswerPacket(1, "10.0.0.1", "A");
  noMagic.bytes[13] = 'X';
  ModulePacket readReply = SearchAnswerPacket(2, "10.0.0.2", "B");
  // A well-formed reply, but to a read rather than a search, so the search ignores it.
  readReply.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  // Three bytes, shorter than any packet.
  const std::uint8_t tiny[3] = {'O', 'R', 'V'};
  // A datagram of 600 bytes whose start is a valid answer. The extra length alone gets it refused.
  std::vector<std::uint8_t> oversized(600, 0);
  const ModulePacket answer = SearchAnswerPacket(3, "10.0.0.3", "C");
  std::copy(answer.bytes.begin(), answer.bytes.end(), oversized.begin());
  peer.Broadcast(noMagic, localPort);
  peer.Broadcast(readReply, localPort);
  peer.Broadcast(tiny, sizeof tiny, localPort);
  peer.Broadcast(oversized.data(), oversized.size(), localPort);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(view.rows.empty());
  // With every datagram rejected, the search ends as if no one had answered.
  EXPECT_EQ(view.status(), "Operation status:Receive failed...");
}

TEST_F(PresenterExchangeTest, PortTakenReportsBindErrorAndPutsEverythingBack) {
  // Another socket takes the local port first, so the presenter's bind fails.
  UdpSocket holder;
  ASSERT_EQ(holder.Open(), 0);
  ASSERT_EQ(holder.Bind(test::LoopbackAdapter(), localPort), 0);
  presenter->OnSearch();
  // Reported at once, without running the queue. The number is the platform's address-in-use error
  // code.
  EXPECT_EQ(view.status(), "Operation status:bind error : " + std::to_string(AddressInUseError()));
  ExpectIdle(IDC_SEARCH_MODULE);
  // Waits three timeouts to show that no request left.
  EXPECT_FALSE(peer.Receive(3 * kTimeout).has_value()) << "nothing may be sent";
  holder.Close();
  // Once the port is free, a new search binds and sends, so the failed bind left nothing behind.
  presenter->OnSearch();  // the next operation works
  ReceivedRequest();
  ASSERT_TRUE(Finish());
  EXPECT_EQ(view.status(), "Operation status:Receive failed...");
}

// The port boxes as the dialog reads them. A reset without a selection reads them and stops
// before anything is sent: with valid ports it asks for a module instead. A number above 65535
// is refused like text that is no number: it never turns into another port.
TEST_F(PresenterExchangeTest, PortBoxesReadAsUnsignedNumbersUpTo65535) {
  // Each box is parsed on its own: a refused box reads as 0 while the other keeps its value, as in
  // "50000"/"12a" giving 50000 and 0. Spaces around " 7 " are accepted, and 0 is refused.
  // 4294967296 and 4294967297 are 2^32 and 2^32+1; both are refused rather than reduced to 0 or 1.
  const struct {
    std::string device, local;
    bool valid;
    std::uint16_t devicePort, localPort;
  } cases[] = {
      {"50000", "60000", true, 50000, 60000}, {"50000", "0", false, 50000, 0},
      {"", "60000", false, 0, 60000},         {"50000", "12a", false, 50000, 0},
      {"65536", "60000", false, 0, 60000},    {"65537", "60000", false, 0, 60000},
      {"60000", "70000", false, 60000, 0},    {" 7 ", "99999", false, 7, 0},
      {" 7 ", "65535", true, 7, 65535},       {"-1", "60000", false, 0, 60000},
      {"4294967296", "1", false, 0, 1},       {"4294967297", "1", false, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device + " / " + c.local);
    // Cleared on every case, so the checks below see only this case's output.
    view.statusHistory.clear();
    view.messageBoxes.clear();
    view.texts[IDC_DEVICE_PORT] = c.device;
    view.texts[IDC_LOCAL_PORT] = c.local;
    // No row is selected, so a reset parses the ports and then stops. Valid ports give an empty
    // status and the prompt box; invalid ones give the error and no box.
    presenter->OnResetModule();
    EXPECT_EQ(context().devicePort, c.devicePort);
    EXPECT_EQ(context().localPort, c.localPort);
    if (c.valid) {
      EXPECT_EQ(view.statusHistory, std::vector<std::string>{"Operation status:"});
      EXPECT_EQ(view.messageBoxes.size(), 1u);
    } else {
      EXPECT_EQ(view.statusHistory,
                std::vector<std::string>{"Operation status:Invalid communication port number!"});
      EXPECT_TRUE(view.messageBoxes.empty());
    }
  }
  view.texts[IDC_DEVICE_PORT] = std::to_string(peer.port());
  // A valid device port with local port 0: the search refuses before opening any socket.
  view.texts[IDC_LOCAL_PORT] = "0";
  presenter->OnSearch();
  EXPECT_EQ(view.status(), "Operation status:Invalid communication port number!");
  EXPECT_FALSE(context().SocketOpen());
  EXPECT_FALSE(context().busy());
  EXPECT_TRUE(view.IsEnabled(IDC_SEARCH_MODULE));
  EXPECT_FALSE(peer.Receive(3 * kTimeout).has_value());
}

TEST_F(PresenterExchangeTest, ABusyExchangeIgnoresAnotherOperation) {
  presenter->OnSearch();
  ReceivedRequest();
  // With a selection, read, write and reset would each start an exchange if the search were not
  // still busy.
  ListModule(kMac);
  const std::size_t reports = view.statusHistory.size();
  presenter->OnReadConfig();
  presenter->OnWriteConfig();
  presenter->OnResetModule();
  presenter->OnSearch();
  // None of the four calls added a status line or a message box.
  EXPECT_EQ(view.statusHistory.size(), reports);
  EXPECT_TRUE(view.messageBoxes.empty());
  // Only the search's request ever reached the peer.
  EXPECT_FALSE(peer.Receive(kTimeout).has_value()) << "a second request went out";
  // Lets the running search end before the test does.
  ASSERT_TRUE(Finish());
}

// How each operation reports the silence of a module that does not answer.
TEST_F(PresenterExchangeTest, SilenceTable) {
  const struct {
    const char* what;
    // A member pointer, so one loop drives each operation.
    void (MainDlgPresenter::*operation)();
    // The control each operation disables and enables again; a read disables the module list.
    int control;
    Command sent;
    std::string status;
  } cases[] = {
      {"read", &MainDlgPresenter::OnReadConfig, IDC_MODULE_LIST, CMD_GET_CONFIG,
       "Operation status:"},
      {"write", &MainDlgPresenter::OnWriteConfig, IDC_SET_MODULE, CMD_SET_CONFIG,
       "Operation status:"},
      {"reset", &MainDlgPresenter::OnResetModule, IDC_RESET_MODULE, CMD_RESET,
       "Operation status:Reset successful!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Re-lists and re-selects kMac on each pass, since the previous operation may have changed the
    // list.
    ListModule(kMac);
    (presenter.get()->*c.operation)();
    EXPECT_FALSE(view.IsEnabled(c.control));
    EXPECT_FALSE(view.IsEnabled(IDC_ADAPTER));
    const ModulePacket request = ReceivedRequest();
    // The request carries the operation's command and the selected module's MAC.
    EXPECT_EQ(request.command(), c.sent);
    EXPECT_EQ(request.mac(), kMac);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(view.status(), c.status);
    EXPECT_EQ(view.rows.size(), 1u) << "a silent module stays listed";
    ExpectIdle(c.control);
  }
}

TEST_F(PresenterExchangeTest, ReadAnswerFillsTheFormRefreshesItsRowAndEndsAtOnce) {
  // With a long timeout, only the matching reply can end the exchange within the limit below.
  Open(2s);
  // Row 1 spells kMac in lower-case hex, and row 2 uses FormatMacText. The selection is on row 2,
  // but the refresh goes to row 1.
  view.rows = {{"a", "1.1.1.1", "00:00:00:00:00:01"},
               {"b", "2.2.2.2", "0a:1b:2c:3d:4e:5f"},
               {"c", "3.3.3.3", FormatMacText(kMac)}};
  // The selection only picks the MAC the request is sent to.
  view.selectedRow = 2;
  presenter->OnReadConfig();
  EXPECT_FALSE(view.IsEnabled(IDC_MODULE_LIST));
  ModulePacket reply = ReceivedRequest();
  EXPECT_EQ(reply, BuildRequest(CMD_GET_CONFIG, kMac));
  // The reply is the request echoed with the reply bit set in its command byte, so it keeps the
  // MAC.
  reply.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  const ModuleParams params{.name = "Boiler",
                            .mode = 2,
                            .ip = 0x0A000007,
                            .mask = 0xFF000000,
                            .gateway = 0x0A000001,
                            .port = 502,
                            .targetIp = 0x0A000002,
                            .targetPort = 9};
  // The length byte must claim a whole parameter block for the reply to count.
  reply.bytes[offset::kLength] = kParamsSize;
  EncodeModuleParams(params, reply);
  peer.Broadcast(reply, localPort);
  ASSERT_TRUE(Finish(4s)) << "a matching reply ends the exchange without waiting for silence";
  EXPECT_EQ(view.texts[IDC_MODULE_NAME], "Boiler");
  EXPECT_EQ(view.mode, 2);
  EXPECT_EQ(view.addresses[IDC_MODULE_IP], 0x0A000007u);
  EXPECT_EQ(view.addresses[IDC_SUBNET_MASK], 0xFF000000u);
  EXPECT_EQ(view.addresses[IDC_GATEWAY], 0x0A000001u);
  EXPECT_EQ(view.addresses[IDC_TARGET_IP], 0x0A000002u);
  EXPECT_EQ(view.texts[IDC_MODULE_PORT], "502");
  EXPECT_EQ(view.texts[IDC_TARGET_PORT], "9");
  // The first row carrying the MAC, however its text spells it, is the one refreshed.
  EXPECT_EQ(view.rows[0].name, "a");
  EXPECT_EQ(view.rows[1], (ModuleRow{"Boiler", "10.0.0.7", "0a:1b:2c:3d:4e:5f"}));
  EXPECT_EQ(view.rows[2].name, "c");
  EXPECT_EQ(view.status(), "Operation status:Successfully obtained configuration");
  ExpectIdle(IDC_MODULE_LIST);
}

TEST_F(PresenterExchangeTest, ReadAnswerForAModuleNoLongerListedChangesNoRow) {
  ListModule(kMac);
  presenter->OnReadConfig();
  ModulePacket reply = ReceivedRequest();
  // After the request has left, no row carries kMac any more.
  view.rows = {{"other", "1.1.1.1", "00:00:00:00:00:01"}};  // the list changed meanwhile
  reply.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  reply.bytes[offset::kLength] = kParamsSize;
  // Positional initialisation in the same field order as the designated ones above.
  EncodeModuleParams({"Boiler", 1, 1, 2, 3, 4, 5, 6}, reply);
  peer.Broadcast(reply, localPort);
  ASSERT_TRUE(Finish());
  // The list is untouched, though the form below is still filled.
  EXPECT_EQ(view.rows, (std::vector<ModuleRow>{{"other", "1.1.1.1", "00:00:00:00:00:01"}}));
  EXPECT_EQ(view.texts[IDC_MODULE_NAME], "Boiler");
}

TEST_F(PresenterExchangeTest, ReadAnswerWithoutAWholeBlockFailsAndLeavesTheForm) {
  ListModule(kMac);
  const std::string nameBefore = view.texts[IDC_MODULE_NAME];
  presenter->OnReadConfig();
  ModulePacket reply = ReceivedRequest();
  reply.bytes[offset::kCommand] = CMD_GET_CONFIG | REPLY_BIT;
  reply.bytes[offset::kLength] = kParamsSize;
  EncodeModuleParams({"Boiler", 1, 1, 2, 3, 4, 5, 6}, reply);
  // Only the header up to the length byte is sent, while the length byte still claims kParamsSize
  // bytes.
  peer.Broadcast(reply.bytes.data(), offset::kBody, localPort);  // cut after the length byte
  ASSERT_TRUE(Finish());
  EXPECT_EQ(view.status(), "Operation status:Failed to obtain configuration");
  // Neither the form nor the row changes when the reply fails.
  EXPECT_EQ(view.texts[IDC_MODULE_NAME], nameBefore);
  EXPECT_EQ(view.rows[0].name, "m");
  ExpectIdle(IDC_MODULE_LIST);
}

TEST_F(PresenterExchangeTest, WriteSendsTheFormOrNothingWhenItDoesNotRead) {
  ListModule({0, 0, 0, 0, 0, 5});
  const ModuleParams form{.name = "Valve",
                          .mode = 1,
                          .ip = 0x0A000009,
                          .mask = 0xFFFFFF00,
                          .gateway = 0x0A000001,
                          .port = 4001,
                          .targetIp = 0x0A000002,
                          .targetPort = 4002};
  // Fills the form with known values, then breaks one box so it no longer reads as a number.
  presenter->WriteParameterForm(form);
  view.texts[IDC_TARGET_PORT] = "12a";
  // The form is read before any socket work: a message box, no busy state, the button stays
  // enabled.
  presenter->OnWriteConfig();
  EXPECT_FALSE(context().busy());
  EXPECT_EQ(view.messageBoxes, std::vector<std::string>{"Please enter an unsigned integer."});
  EXPECT_TRUE(view.IsEnabled(IDC_SET_MODULE));
  EXPECT_FALSE(peer.Receive(3 * kTimeout).has_value()) << "a form that did not read was sent";

  // With the box fixed, the same form is sent.
  view.texts[IDC_TARGET_PORT] = "4002";
  presenter->OnWriteConfig();
  EXPECT_FALSE(view.IsEnabled(IDC_SET_MODULE));
  EXPECT_FALSE(view.IsEnabled(IDC_ADAPTER));
  ModulePacket request = ReceivedRequest();
  // The request carries the selected MAC and every form field.
  EXPECT_EQ(request, BuildRequest(CMD_SET_CONFIG, {0, 0, 0, 0, 0, 5}, &form));
  // An echo of the request with only the reply bit added counts as success.
  request.bytes[offset::kCommand] = CMD_SET_CONFIG | REPLY_BIT;
  peer.Broadcast(request, localPort);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(view.status(), "Operation status:Configuration successful");
  ExpectIdle(IDC_SET_MODULE);
}

TEST_F(PresenterExchangeTest, WriteAnsweredWithADifferentEchoFails) {
  ListModule(kMac);
  presenter->OnWriteConfig();
  ModulePacket request = ReceivedRequest();
  request.bytes[offset::kCommand] = CMD_SET_CONFIG | REPLY_BIT;
  // Flipping one bit of the echoed target port makes the echo differ from the request, so the
  // write fails.
  request.bytes[offset::kTargetPort] ^= 1;
  peer.Broadcast(request, localPort);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(view.status(), "Operation status:Configuration failed");
  ExpectIdle(IDC_SET_MODULE);
}

TEST_F(PresenterExchangeTest, ResetAnsweredReportsSuccess) {
  ListModule(kMac);
  presenter->OnResetModule();
  ModulePacket request = ReceivedRequest();
  // A reset request carries only the command and the MAC.
  EXPECT_EQ(request, BuildRequest(CMD_RESET, kMac));
  request.bytes[offset::kCommand] = CMD_RESET | REPLY_BIT;
  peer.Broadcast(request, localPort);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(view.status(), "Operation status:Reset successful!");
  ExpectIdle(IDC_RESET_MODULE);
}

TEST_F(PresenterExchangeTest, WriteAndResetWithoutSelectionPromptOnlyWhenPortsAreValid) {
  // A row but no selection.
  view.rows = {{"m", "10.0.0.1", "00:00:00:00:00:05"}};
  // An empty local port is invalid: write and reset both stop at the port check, with the error
  // status and no prompt.
  view.texts[IDC_LOCAL_PORT] = "";
  presenter->OnWriteConfig();
  presenter->OnResetModule();
  EXPECT_TRUE(view.messageBoxes.empty());
  EXPECT_EQ(view.status(), "Operation status:Invalid communication port number!");

  view.texts[IDC_LOCAL_PORT] = std::to_string(localPort);
  view.texts[IDC_TARGET_PORT] = "12a";  // the prompt comes before the form is read
  presenter->OnWriteConfig();
  presenter->OnResetModule();
  presenter->OnReadConfig();  // reading without a selection does nothing at all
  // One prompt each from write and reset; the read added none.
  ASSERT_EQ(view.messageBoxes.size(), 2u);
  for (const std::string& text : view.messageBoxes) {
    // Only the start of each prompt is checked, so more text may follow it.
    EXPECT_EQ(text.rfind("Please select a module from the module list now.", 0), 0u) << text;
  }
  // The prompts leave the status at its bare prefix.
  EXPECT_EQ(view.status(), "Operation status:");
  EXPECT_FALSE(peer.Receive(3 * kTimeout).has_value());
}

// An exchange started from the keyboard disables the focused control, which moves the focus away
// (nowhere in the Windows window, to the next button in the Qt one). When the exchange ends the
// focus goes back to that control, so the next Enter or Space does what the last one did; unless
// the user has put the focus somewhere else meanwhile.
TEST_F(PresenterExchangeTest, TheFocusGoesBackToTheControlThatStartedTheExchange) {
  const struct {
    const char* what;
    int control;      // focused when the exchange starts
    int movesTo;      // where disabling it moves the focus
    int userMovesTo;  // where the user puts the focus during the exchange; 0: nowhere
    int focusAtEnd;
  } cases[] = {
      {"search, focus lost", IDC_SEARCH_MODULE, 0, 0, IDC_SEARCH_MODULE},
      {"search, focus moved on", IDC_SEARCH_MODULE, IDC_SET_MODULE, 0, IDC_SEARCH_MODULE},
      {"read from the list", IDC_MODULE_LIST, 0, 0, IDC_MODULE_LIST},
      {"write", IDC_SET_MODULE, IDC_MODULE_NAME, 0, IDC_SET_MODULE},
      {"reset", IDC_RESET_MODULE, 0, 0, IDC_RESET_MODULE},
      {"the user typed meanwhile", IDC_SEARCH_MODULE, 0, IDC_MODULE_NAME, IDC_MODULE_NAME},
      {"focus outside the window", 0, 0, 0, 0},
  };
  // Maps the focused control to the operation a key press would start; key 0 starts a search while
  // the focus is outside the window.
  const std::map<int, std::function<void(MainDlgPresenter&)>> start = {
      {IDC_SEARCH_MODULE, [](MainDlgPresenter& p) { p.OnSearch(); }},
      {IDC_MODULE_LIST, [](MainDlgPresenter& p) { p.OnReadConfig(); }},
      {IDC_SET_MODULE, [](MainDlgPresenter& p) { p.OnWriteConfig(); }},
      {IDC_RESET_MODULE, [](MainDlgPresenter& p) { p.OnResetModule(); }},
      {0, [](MainDlgPresenter& p) { p.OnSearch(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListModule(kMac);
    // The fake view moves the focus to focusOnDisable when the focused control is disabled.
    view.focused = c.control;
    view.focusOnDisable = c.movesTo;
    view.restoredFocus.clear();
    // at() throws for a control missing from the map, failing the case.
    start.at(c.control)(*presenter);
    ASSERT_TRUE(context().busy());
    EXPECT_EQ(view.focused, c.movesTo);
    // Simulates the user moving the focus while the exchange is running.
    if (c.userMovesTo != 0) view.focused = c.userMovesTo;
    ReceivedRequest();
    ASSERT_TRUE(Finish());  // nobody answers: the exchange ends after the silence
    EXPECT_EQ(view.focused, c.focusAtEnd);
    // restoredFocus records each focus restore: one, to the starting control, unless there was
    // none or the user moved the focus.
    const bool restored = c.control != 0 && c.userMovesTo == 0;
    EXPECT_EQ(view.restoredFocus, restored ? std::vector<int>{c.control} : std::vector<int>{});
  }
}

// An exchange that cannot start (the local port is taken) gives the focus back at once.
TEST_F(PresenterExchangeTest, AnExchangeThatDoesNotStartGivesTheFocusBack) {
  // The port is taken, so the search fails to bind and never becomes busy.
  UdpSocket holder;
  ASSERT_EQ(holder.Open(), 0);
  ASSERT_EQ(holder.Bind(test::LoopbackAdapter(), localPort), 0);
  view.focused = IDC_SEARCH_MODULE;
  view.focusOnDisable = IDC_SET_MODULE;
  presenter->OnSearch();
  EXPECT_FALSE(context().busy());
  // The focus is back at once, without running the queue.
  EXPECT_EQ(view.focused, IDC_SEARCH_MODULE);
}

TEST_F(PresenterExchangeTest, DetachStopsAWaitingWorkerPromptlyAndDropsItsUpdates) {
  // A 5s timeout, so only Detach can end the wait within the 1s checked below.
  Open(5s);
  presenter->OnSearch();
  ReceivedRequest();
  const auto start = std::chrono::steady_clock::now();
  presenter->Detach();
  // Detach must return promptly instead of waiting out the worker's timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  const std::size_t reports = view.statusHistory.size();
  // Runs whatever the worker posted; none of it may reach the status line.
  view.queue.RunPending();
  EXPECT_EQ(view.statusHistory.size(), reports) << "a detached exchange still reported";
}

}  // namespace
}  // namespace nw
