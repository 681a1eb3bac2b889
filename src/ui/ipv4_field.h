// An IPv4 address field that behaves like the Windows address control: four octet boxes of
// 0-255; "." or a full box moves on, Backspace in an empty box goes back; any box may be blank
// and a blank box reads as 0.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

namespace nw {

class Ipv4Field : public QWidget {
  Q_OBJECT

 public:
  explicit Ipv4Field(QWidget* parent = nullptr);

  // First octet in the most significant byte.
  std::uint32_t address() const;
  void setAddress(std::uint32_t address);
  void clear();
  bool isBlank() const;
  // The dotted text as shown; blank boxes read as 0.
  QString text() const;

  QLineEdit* octet(int index) const { return octets_.at(static_cast<std::size_t>(index)); }
  // The one box of the four that Tab reaches.
  QWidget* tabStop() const;
  // Name for screen readers; each box gets it with its position.
  void setFieldName(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int indexOf(QObject* object) const;
  bool handleKey(int index, QKeyEvent* key);
  void onEdited(int index);
  void focusOctet(int index, bool atEnd);

  std::array<QLineEdit*, 4> octets_{};
};

}  // namespace nw
