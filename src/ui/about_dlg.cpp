/*
 * Builds the About box: the icon spans two rows on the left, two text lines sit in the stretching
 * middle column, and the OK button sits at top right. All texts come from the catalogue's Chinese
 * side whatever the language. The second line adds NW_VERSION, which the build must define. The
 * fixed-size layout keeps the box at its content's size.
 */
#include "about_dlg.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app_icon.h"
#include "text/text_catalogue.h"

namespace nw {
namespace {

QLabel* TextLine(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text, so a catalogue string is never read as rich-text markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("IDD_ABOUTBOX"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(Text(TextId::AboutCaption, Language::kSimplifiedChinese)));
  setWindowIcon(AppIcon());
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("IDR_MAINFRAME"));
  icon->setPixmap(AppIcon().pixmap(32, 32));
  icon->setAccessibleName(QCoreApplication::applicationName());
  const QString second =
      QString::fromUtf8(Text(TextId::AboutSecondLine, Language::kSimplifiedChinese)) +
      QStringLiteral(" ") + QStringLiteral(NW_VERSION);
  auto* ok =
      new QPushButton(QString::fromUtf8(Text(TextId::AboutOk, Language::kSimplifiedChinese)), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  // Default button: Enter clicks it, and its click accepts and closes the dialog.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(
      TextLine(QString::fromUtf8(Text(TextId::AboutVersionLine, Language::kSimplifiedChinese)),
               this),
      0, 1);
  grid->addWidget(TextLine(second, this), 1, 1);
  grid->addWidget(ok, 0, 2, Qt::AlignTop);
  grid->setColumnStretch(1, 1);
  grid->setHorizontalSpacing(16);
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace nw
