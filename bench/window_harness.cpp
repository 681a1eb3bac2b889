// window_harness: drives the desktop tool's window through one search, the way a user would,
// and watches its event loop meanwhile.
//
//   window_harness --device IF --local-port L --device-port P [--probe-ms 2] [--limit-s 300]
//
// Chooses the adapter, fills the two port boxes, clicks "SEARCH MODULE" and waits for the Status
// line to report the end of the search. A fine timer measures the longest gap of the event loop
// from the click to the end. Prints one report line:
//   received=... done_ns=... stall_ms=... cpu_s=... grow_kb=... maxrss_kb=... status=...
// cpu_s counts from the click on; grow_kb is the peak resident size minus the size at the click.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "bench_support.h"
#include "dialog/resource_ids.h"
#include "main_dlg.h"

namespace nw::bench {
namespace {

constexpr int kSettleMs = 500;
const QString kCompleted = QStringLiteral("Operation status:Search device completed!");
const QString kNothing = QStringLiteral("Operation status:Receive failed...");

// Clicks the button and measures until the Status line tells the search is over.
class SearchProbe : public QObject {
 public:
  SearchProbe(CMainDlg& window, int probeMs) : window_(window), probeMs_(probeMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(probeMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  }

  void Click() {
    rssAtClick_ = CurrentRssKb();
    cpuAtClick_ = SelfUsage().cpuSeconds;
    lastTickNs_ = MonotonicNs();
    timer_.start();
    static_cast<QAbstractButton*>(window_.control(IDC_SEARCH_MODULE))->click();
  }

 private:
  void Tick() {
    const std::int64_t now = MonotonicNs();
    longestGapNs_ = std::max(longestGapNs_, now - lastTickNs_);
    lastTickNs_ = now;
    const QString status = static_cast<QLabel*>(window_.control(IDC_STATUS))->text();
    if (status != kCompleted && status != kNothing) return;
    timer_.stop();
    const ProcessUsage usage = SelfUsage();
    ReportLine()
        .Add("received", static_cast<long long>(window_.ModuleRowCount()))
        .Add("done_ns", static_cast<long long>(now))
        .Add("stall_ms", static_cast<double>(longestGapNs_) / 1e6)
        .Add("probe_ms", static_cast<long long>(probeMs_))
        .Add("cpu_s", usage.cpuSeconds - cpuAtClick_)
        .Add("grow_kb", static_cast<long long>(std::max(0L, usage.maxRssKb - rssAtClick_)))
        .Add("maxrss_kb", static_cast<long long>(usage.maxRssKb))
        .Add("status", std::string(status == kCompleted ? "completed" : "receive-failed"))
        .Print();
    QCoreApplication::exit(0);
  }

  CMainDlg& window_;
  const int probeMs_;
  QTimer timer_;
  long rssAtClick_ = 0;
  double cpuAtClick_ = 0;
  std::int64_t lastTickNs_ = 0;
  std::int64_t longestGapNs_ = 0;
};

bool Prepare(CMainDlg& window, const Options& o) {
  const QString device = QString::fromStdString(o.Text("device").value_or(""));
  if (!window.SelectAdapter(device)) {
    std::printf("FAILED: adapter %s is not in the list\n", device.toUtf8().constData());
    return false;
  }
  static_cast<QLineEdit*>(window.control(IDC_LOCAL_PORT))
      ->setText(QString::fromStdString(o.Text("local-port").value_or("")));
  static_cast<QLineEdit*>(window.control(IDC_DEVICE_PORT))
      ->setText(QString::fromStdString(o.Text("device-port").value_or("")));
  return true;
}

}  // namespace
}  // namespace nw::bench

int main(int argc, char** argv) {
  using namespace nw::bench;
  Options options;
  std::string error;
  if (!options.Parse(argc, argv, error) || !options.Text("device") || !options.Text("local-port") ||
      !options.Text("device-port")) {
    std::fprintf(stderr,
                 "usage: window_harness --device IF --local-port L --device-port P "
                 "[--probe-ms 2] [--limit-s 300]\n%s\n",
                 error.c_str());
    return 2;
  }
  bool ok = true;
  const int probeMs = static_cast<int>(options.Number("probe-ms", 2, ok));
  const int limitS = static_cast<int>(options.Number("limit-s", 300, ok));
  if (!ok || probeMs < 1 || limitS < 1) return 2;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QTemporaryDir settings;  // the window reads its form from here; nothing of the user's
  nw::MainDlgOptions windowOptions;
  // A directory is named with its trailing separator.
  windowOptions.settingsDirectory = [&settings] { return settings.path().toStdString() + "/"; };
  windowOptions.chooseLanguage = [] { return nw::Language::kEnglish; };
  nw::CMainDlg window(windowOptions);
  window.show();
  if (!Prepare(window, options)) return 1;
  SearchProbe probe(window, probeMs);
  // The first layout and paint of the window happen before the click, as for a user.
  QTimer::singleShot(kSettleMs, &probe, [&probe] { probe.Click(); });
  QTimer::singleShot(limitS * 1000, [limitS] {
    std::printf("FAILED: no end of search within %d s\n", limitS);
    QCoreApplication::exit(1);
  });
  return app.exec();
}
