/*
 * Composes a sunken frame holding four digit-only line edits with dot labels between them. The
 * widget filters each box's events so handleKey can move between boxes on dot, space, Backspace
 * and arrows before the box sees the key. textEdited calls onEdited, which clamps to 255 and moves
 * on when a box fills. The value lives only in the boxes' text: address packs it into 32 bits on
 * each call, and setAddress writes it back.
 */
#include "ipv4_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace nw {
namespace {

// Also the length at which onEdited counts a box as full.
constexpr int kOctetDigits = 3;

QLineEdit* MakeOctet(QWidget* parent, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setAlignment(Qt::AlignCenter);
  edit->setMaxLength(kOctetDigits);
  // Allows zero to three digits, so up to 999 can be typed; onEdited, not the validator, brings a
  // box down to 255.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
  edit->setFixedWidth(width);
  return edit;
}

}  // namespace

Ipv4Field::Ipv4Field(QWidget* parent) : QWidget(parent) {
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  frame->setAutoFillBackground(true);
  frame->setBackgroundRole(QPalette::Base);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(0);
  // One digit wider than the three a box holds.
  const int width = fontMetrics().horizontalAdvance(QStringLiteral("0000"));
  for (int i = 0; i < 4; ++i) {
    if (i > 0) row->addWidget(new QLabel(QStringLiteral("."), frame));
    QLineEdit* edit = MakeOctet(frame, width);
    // Like the Windows control, Tab passes the whole field: only the first box is a tab stop.
    if (i > 0) edit->setFocusPolicy(Qt::ClickFocus);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this, i] { onEdited(i); });
    // Array position is octet position, first to last; indexOf and the key handling rely on it.
    octets_[static_cast<std::size_t>(i)] = edit;
    row->addWidget(edit);
  }
  row->addStretch();
  // Focusing the field focuses the first box.
  setFocusProxy(octets_[0]);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::uint32_t Ipv4Field::address() const {
  std::uint32_t value = 0;
  // Each box shifts the earlier ones up one byte. For example 192, 168, blank, 7 gives 0xC0A80007,
  // since an empty box's toUInt is 0.
  for (QLineEdit* edit : octets_) value = (value << 8) | (edit->text().toUInt() & 0xFF);
  return value;
}

void Ipv4Field::setAddress(std::uint32_t address) {
  for (int i = 0; i < 4; ++i) {
    // i = 0 takes bits 24-31. For example 0x0A000001 writes 10, 0, 0, 1; every box gets a number,
    // so no box is left blank.
    const unsigned octetValue = (address >> (24 - 8 * i)) & 0xFF;
    octets_[static_cast<std::size_t>(i)]->setText(QString::number(octetValue));
  }
}

void Ipv4Field::clear() {
  for (QLineEdit* edit : octets_) edit->clear();
}

bool Ipv4Field::isBlank() const {
  for (QLineEdit* edit : octets_) {
    if (!edit->text().isEmpty()) return false;
  }
  return true;
}

QString Ipv4Field::text() const {
  const std::uint32_t a = address();
  return QStringLiteral("%1.%2.%3.%4")
      .arg(a >> 24)
      .arg((a >> 16) & 0xFF)
      .arg((a >> 8) & 0xFF)
      .arg(a & 0xFF);
}

QWidget* Ipv4Field::tabStop() const { return octets_[0]; }

void Ipv4Field::setFieldName(const QString& name) {
  setAccessibleName(name);
  for (int i = 0; i < 4; ++i) {
    octets_[static_cast<std::size_t>(i)]->setAccessibleName(
        QStringLiteral("%1 %2/4").arg(name).arg(i + 1));
  }
}

int Ipv4Field::indexOf(QObject* object) const {
  for (int i = 0; i < 4; ++i) {
    if (octets_[static_cast<std::size_t>(i)] == object) return i;
  }
  return -1;
}

bool Ipv4Field::eventFilter(QObject* watched, QEvent* event) {
  const int index = indexOf(watched);
  // Only key presses on the four boxes are taken; every other event goes to the base class.
  if (index >= 0 && event->type() == QEvent::KeyPress) {
    return handleKey(index, static_cast<QKeyEvent*>(event));
  }
  return QWidget::eventFilter(watched, event);
}

// True when the key is used up here; otherwise the box handles it.
bool Ipv4Field::handleKey(int index, QKeyEvent* key) {
  QLineEdit* edit = octets_[static_cast<std::size_t>(index)];
  // Both are false while text is selected, so an arrow first acts inside the box instead of moving
  // on.
  const bool atStart = edit->cursorPosition() == 0 && !edit->hasSelectedText();
  const bool atEnd = edit->cursorPosition() == edit->text().size() && !edit->hasSelectedText();
  switch (key->key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
      // A dot in an empty box or in the last box is swallowed without moving, so typing "1..2"
      // cannot skip an octet.
      if (!edit->text().isEmpty() && index < 3) focusOctet(index + 1, false);
      return true;  // never typed into a box
    case Qt::Key_Backspace:
      // Only an empty box sends Backspace back; in a box with text it deletes as usual.
      if (edit->text().isEmpty() && index > 0) {
        focusOctet(index - 1, true);
        return true;
      }
      return false;
    case Qt::Key_Left:
      if (atStart && index > 0) {
        focusOctet(index - 1, true);
        return true;
      }
      return false;
    case Qt::Key_Right:
      if (atEnd && index < 3) {
        focusOctet(index + 1, false);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void Ipv4Field::onEdited(int index) {
  QLineEdit* edit = octets_[static_cast<std::size_t>(index)];
  // An octet above 255 becomes 255, as the Windows control corrects it.
  if (edit->text().toUInt() > 255) edit->setText(QStringLiteral("255"));
  const bool full = edit->text().size() == kOctetDigits;
  // Moves only with the cursor after the third digit, so editing the middle of "123" stays put;
  // the last box never moves on.
  if (full && edit->cursorPosition() == kOctetDigits && index < 3) focusOctet(index + 1, false);
}

void Ipv4Field::focusOctet(int index, bool atEnd) {
  // Going back leaves the cursor at the end, ready for Backspace; going forward selects the box,
  // so the next digit replaces it.
  QLineEdit* edit = octets_[static_cast<std::size_t>(index)];
  edit->setFocus(Qt::OtherFocusReason);
  if (atEnd) {
    edit->deselect();
    edit->end(false);
  } else {
    edit->selectAll();
  }
}

}  // namespace nw
