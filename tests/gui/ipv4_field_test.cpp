// The address field against the Windows control's keyboard behaviour.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "gui_test_support.h"
#include "ipv4_field.h"

using nw::Ipv4Field;

// Each test gets a fresh window holding the field and, after it, a line edit, which is where Tab
// leaves the field.
class Ipv4FieldTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void keys_data();
  void keys();
  void addressRoundTrip_data();
  void addressRoundTrip();
  void blankBoxesReadAsZero_data();
  void blankBoxesReadAsZero();
  void tabLeavesTheField();

 private:
  // Sends a script of keys to whatever has the focus: characters as typed, and
  // <BS> Backspace, <L> Left, <R> Right.
  void Type(const QString& script);
  int FocusedOctet() const;
  QString Octets() const;

  std::unique_ptr<QWidget> window_;
  Ipv4Field* field_ = nullptr;
  QLineEdit* after_ = nullptr;
};

void Ipv4FieldTest::init() {
  window_ = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window_.get());
  field_ = new Ipv4Field(window_.get());
  after_ = new QLineEdit(window_.get());
  layout->addWidget(field_);
  layout->addWidget(after_);
  QVERIFY(nw::test::ShowActive(*window_));
  // Focus is set and then awaited because Type sends every key to whichever widget has focus at
  // that moment.
  field_->octet(0)->setFocus();
  QTRY_VERIFY(field_->octet(0)->hasFocus());
}

// The field and the line edit are children of the window and go with it; field_ and after_ must
// not be used until init sets them again.
void Ipv4FieldTest::cleanup() { window_.reset(); }

void Ipv4FieldTest::Type(const QString& script) {
  for (qsizetype i = 0; i < script.size(); ++i) {
    // The focus is looked up again before each key, so the keys follow the field as it moves the
    // focus from box to box.
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    if (script[i] == QLatin1Char('<')) {
      const qsizetype end = script.indexOf(QLatin1Char('>'), i);
      const QString name = script.mid(i + 1, end - i - 1);
      // Any name other than BS or L is sent as Right, so the scripts use only these three names.
      const Qt::Key key = name == QLatin1String("BS")  ? Qt::Key_Backspace
                          : name == QLatin1String("L") ? Qt::Key_Left
                                                       : Qt::Key_Right;
      QTest::keyClick(target, key);
      // Points i at '>', so the loop's increment moves on to the character after the name.
      i = end;
    } else {
      QTest::keyClick(target, script[i].toLatin1());
    }
  }
}

// Returns -1 when the focus is outside the four boxes, for example after Tab has moved it to
// after_.
int Ipv4FieldTest::FocusedOctet() const {
  for (int i = 0; i < 4; ++i) {
    if (field_->octet(i)->hasFocus()) return i;
  }
  return -1;
}

// Blank boxes show as adjacent bars: "7|||" is 7 in the first box and three empty boxes.
QString Ipv4FieldTest::Octets() const {
  QStringList texts;
  for (int i = 0; i < 4; ++i) texts << field_->octet(i)->text();
  return texts.join(QLatin1Char('|'));
}

// Each row gives the box texts, the box left with the focus and the address read. For example,
// "192168" fills the first box at three digits and moves on, then fills the second and ends on the
// third, which reads as 0xC0A80000.
void Ipv4FieldTest::keys_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("octets");
  QTest::addColumn<int>("focus");
  QTest::addColumn<quint32>("address");
  QTest::newRow("dots move on") << "192.168.1.1"
                                << "192|168|1|1" << 3 << 0xC0A80101u;
  QTest::newRow("full box moves on") << "192168"
                                     << "192|168||" << 2 << 0xC0A80000u;
  QTest::newRow("dot in empty box stays") << ".7"
                                          << "7|||" << 0 << 0x07000000u;
  QTest::newRow("second dot stays") << "10..5"
                                    << "10|5||" << 1 << 0x0A050000u;
  QTest::newRow("space moves like dot") << "1 2"
                                        << "1|2||" << 1 << 0x01020000u;
  // Typing 999 clamps the first box to 255; the box is then full, so the focus moves to box 1, and
  // the address is 0xFF000000.
  QTest::newRow("above 255 becomes 255") << "999"
                                         << "255|||" << 1 << 0xFF000000u;
  QTest::newRow("300 becomes 255") << "1.300"
                                   << "1|255||" << 2 << 0x01FF0000u;
  // The letter is dropped, so 1 and 2 join as 12 in the first box, giving 0x0C in the top byte.
  QTest::newRow("letters refused") << "1a2"
                                   << "12|||" << 0 << 0x0C000000u;
  QTest::newRow("backspace deletes") << "12<BS>3"
                                     << "13|||" << 0 << 0x0D000000u;
  // "1.2" leaves '2' in box 1. The first Backspace deletes it, and the second, in the now empty
  // box, moves back to box 0 without deleting its '1'.
  QTest::newRow("backspace in empty box goes back") << "1.2<BS><BS>"
                                                    << "1|||" << 0 << 0x01000000u;
  QTest::newRow("backspace at first box stays") << "<BS><BS>4"
                                                << "4|||" << 0 << 0x04000000u;
  QTest::newRow("left at start goes back") << "1.2<L><L>"
                                           << "1|2||" << 0 << 0x01020000u;
  QTest::newRow("right at end goes on") << "1<R>5"
                                        << "1|5||" << 1 << 0x01050000u;
  QTest::newRow("last box keeps focus when full") << "1.2.3.255"
                                                  << "1|2|3|255" << 3 << 0x010203FFu;
  QTest::newRow("last box takes no fourth digit") << "1.2.3.2555"
                                                  << "1|2|3|255" << 3 << 0x010203FFu;
}

void Ipv4FieldTest::keys() {
  QFETCH(QString, script);
  QFETCH(QString, octets);
  QFETCH(int, focus);
  QFETCH(quint32, address);
  Type(script);
  QCOMPARE(Octets(), octets);
  QCOMPARE(FocusedOctet(), focus);
  // The address is one 32-bit value with the first box in its most significant byte.
  QCOMPARE(field_->address(), address);
}

void Ipv4FieldTest::addressRoundTrip_data() {
  QTest::addColumn<quint32>("address");
  QTest::addColumn<QString>("text");
  QTest::newRow("zero") << 0u << "0.0.0.0";
  QTest::newRow("all ones") << 0xFFFFFFFFu << "255.255.255.255";
  QTest::newRow("private") << 0xC0A80164u << "192.168.1.100";
  QTest::newRow("octet order") << 0x0A000102u << "10.0.1.2";
}

void Ipv4FieldTest::addressRoundTrip() {
  QFETCH(quint32, address);
  QFETCH(QString, text);
  field_->setAddress(address);
  QCOMPARE(field_->address(), address);
  QCOMPARE(field_->text(), text);
  QVERIFY(!field_->isBlank());
}

void Ipv4FieldTest::blankBoxesReadAsZero_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<quint32>("address");
  QTest::addColumn<bool>("blank");
  // A blank box reads as 0, but the field counts as blank only when all four boxes are empty. For
  // example, "1..3" fills boxes 0 and 2, giving 0x01000300.
  QTest::newRow("all blank") << "" << 0u << true;
  QTest::newRow("middle blank") << "1..3" << 0x01000300u << false;
  QTest::newRow("only last") << "...9" << 0x00000009u << false;
}

void Ipv4FieldTest::blankBoxesReadAsZero() {
  QFETCH(QString, script);
  QFETCH(quint32, address);
  QFETCH(bool, blank);
  // An address is set first, so the test shows that clear() really empties the boxes instead of
  // them simply starting blank.
  field_->setAddress(0x01020304);
  field_->clear();
  field_->octet(0)->setFocus();
  // "..." on blank boxes stays in the first box; reach later boxes by clicking.
  const QStringList parts = script.split(QLatin1Char('.'));
  for (int i = 0; i < parts.size() && !script.isEmpty(); ++i) {
    field_->octet(i)->setFocus();
    QTRY_VERIFY(field_->octet(i)->hasFocus());
    Type(parts[i]);
  }
  QCOMPARE(field_->address(), address);
  QCOMPARE(field_->isBlank(), blank);
}

// Tab from a middle box leaves the whole field instead of going to the next box. Backtab from the
// line edit then enters the field at its first box, not at box 1 where it was.
void Ipv4FieldTest::tabLeavesTheField() {
  Type(QStringLiteral("1.2"));
  QCOMPARE(FocusedOctet(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTRY_VERIFY(after_->hasFocus());
  QTest::keyClick(after_, Qt::Key_Backtab);
  QTRY_COMPARE(FocusedOctet(), 0);
}

QTEST_MAIN(Ipv4FieldTest)
#include "ipv4_field_test.moc"
