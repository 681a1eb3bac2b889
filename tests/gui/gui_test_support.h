// Helpers for the window tests: answering message boxes, the simulator on loopback, free ports
// and a window set up with short engine timeouts.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "dialog/resource_ids.h"
#include "main_dlg.h"

namespace nw::test {

// Answers every message box that opens with OK and keeps what it said.
class MessageBoxCatcher {
 public:
  struct Seen {
    QString title;
    QString text;
  };
  MessageBoxCatcher();
  QList<Seen> seen;

 private:
  QTimer timer_;
};

// nodewright-sim listening on loopback at a free port; stopped when this goes.
class Simulator {
 public:
  explicit Simulator(const QStringList& extraArguments = {}, int modules = 3);
  ~Simulator();
  // Empty when it started; otherwise why not.
  QString error() const { return error_; }
  quint16 port() const { return port_; }

 private:
  QProcess process_;
  QString error_;
  quint16 port_ = 0;
};

// A UDP port on loopback that nothing uses at the moment.
quint16 FreeUdpPort();

// Only the loopback adapter: the tests send nowhere else.
std::optional<std::vector<NetworkAdapter>> LoopbackOnly();

// Options for a test window: short timeouts, English, the given settings directory.
MainDlgOptions TestOptions(const QString& settingsDirectory, bool chinese = false);

// Waits (with events running) until the window's exchange has ended.
bool WaitIdle(CMainDlg& window, int timeoutMs = 5000);

// The Status line as shown.
QString Status(const CMainDlg& window);

// Types into the box after clearing it.
void Retype(QWidget* box, const QString& text);

// Shows the window and waits until it can take keyboard input.
bool ShowActive(QWidget& window);

}  // namespace nw::test
