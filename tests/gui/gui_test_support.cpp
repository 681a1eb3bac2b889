/*
 * Supports the window tests with real Qt widgets and a child simulator process. A 10 ms timer
 * accepts any visible message box and records its title and text. Simulator starts the simulator
 * binary on loopback with port 0 and reads back the port it chose. TestOptions wires LoopbackOnly,
 * a settings directory and a language into a window's options. WaitIdle, Retype and ShowActive
 * keep Qt's events running while they act on a shown window.
 */
#include "gui_test_support.h"

#include "support/language.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

namespace nw::test {

// Polling works even for modal boxes: the timer still fires inside the box's own event loop, so
// the box is accepted and the blocked click() returns.
MessageBoxCatcher::MessageBoxCatcher() {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      seen.append({box->windowTitle(), box->text()});
      box->accept();
    }
  });
  timer_.start(10);
}

Simulator::Simulator(const QStringList& extraArguments, int modules) {
  QStringList arguments = {QStringLiteral("--interface"), QStringLiteral("lo"),
                           QStringLiteral("--port"),      QStringLiteral("0"),
                           QStringLiteral("--modules"),   QString::number(modules)};
  arguments += extraArguments;
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral(NW_SIM_PATH), arguments);
  // Both failure paths set error_ and leave port_ at 0, so callers must check error() before using
  // port().
  if (!process_.waitForStarted(5000)) {
    error_ = QStringLiteral("cannot start ") + QStringLiteral(NW_SIM_PATH);
    return;
  }
  // The simulator prints one line once it listens: wait for it, never sleep.
  while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
  }
  // If no full line arrived in time, readLine gives partial text or nothing, the pattern fails,
  // and a silent simulator becomes an error message.
  const QString line = QString::fromUtf8(process_.readLine()).trimmed();
  // For example, the line "OK port=40123" sets port_ to 40123.
  const auto match = QRegularExpression(QStringLiteral("^OK port=(\\d+)")).match(line);
  if (!match.hasMatch()) {
    error_ = QStringLiteral("simulator said: ") + line;
    return;
  }
  port_ = static_cast<quint16>(match.captured(1).toUInt());
}

Simulator::~Simulator() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  // Terminate first so the simulator can exit by itself; it is killed only if it has not finished
  // within 3 s.
  if (!process_.waitForFinished(3000)) process_.kill();
  process_.waitForFinished(1000);
}

// Binding to port 0 makes the kernel choose an unused port, and getsockname reads that port back.
// Closing the socket releases it again, so the port is free only at that moment. Any failure
// returns 0.
quint16 FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  quint16 port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

std::optional<std::vector<NetworkAdapter>> LoopbackOnly() {
  auto all = ListNetworkAdapters();
  if (!all) return all;
  std::vector<NetworkAdapter> loopback;
  for (const NetworkAdapter& a : *all) {
    if (a.device == "lo") loopback.push_back(a);
  }
  // Without it the window would choose no adapter and send on every one: stop here instead.
  if (loopback.empty()) qFatal("no loopback adapter: the window tests send only on lo");
  return loopback;
}

MainDlgOptions TestOptions(const QString& settingsDirectory, bool chinese) {
  MainDlgOptions options;
  options.timing.receiveTimeout = std::chrono::milliseconds(60);
  options.timing.extraWaits = 3;
  const std::string directory = settingsDirectory.toStdString() + "/";
  options.settingsDirectory = [directory] { return std::optional<std::string>(directory); };
  options.adapters = LoopbackOnly;
  options.chooseLanguage = [chinese] { return nw::test::LanguageOf(chinese); };
  return options;
}

bool WaitIdle(CMainDlg& window, int timeoutMs) {
  // The adapter list must also be enabled again, so a test never continues while the window's
  // controls are still switched off.
  return QTest::qWaitFor(
      [&window] { return !window.exchange().busy() && window.control(IDC_ADAPTER)->isEnabled(); },
      timeoutMs);
}

QString Status(const CMainDlg& window) {
  return static_cast<QLabel*>(window.control(IDC_STATUS))->text();
}

void Retype(QWidget* box, const QString& text) {
  static_cast<QLineEdit*>(box)->clear();
  // Character by character, as a keyboard or an input method delivers them; any script.
  for (const QChar ch : text) {
    // Key_unknown carrying the character as its text makes the box insert that text, so characters
    // without a key code, such as Chinese, still arrive.
    QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

bool ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

}  // namespace nw::test
