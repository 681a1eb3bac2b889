// The About box: the icon, two lines of text and "确定", in Chinese whatever the language.
#pragma once

#include <QDialog>

namespace nw {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace nw
