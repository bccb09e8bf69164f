#pragma once
// The About box: the program's name, version and author in a small modal dialog.
//   Menu_Help_About_Click(form)   a fresh About_Form, centred over the main window, shown
//                                 modally: the frame loop waits until it closes
//   Create_About_Form(parent)     builds the dialog and runs its load (texts and caption)
//   Centred_Over(outer, size)     top-left that centres a window of that outer size over
//                                 the outer rectangle of another, rounded as int32

#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>

class DuomiraForm;
class QDialog;
class QWidget;

void Menu_Help_About_Click(DuomiraForm& form);
std::unique_ptr<QDialog> Create_About_Form(QWidget* parent);
QPoint Centred_Over(const QRect& outer, const QSize& window_outer_size);
