#pragma once
// What each control and menu command does, wired once by Connect_Handlers. Every handler only
// sets Scene fields and echoes the value; the next frame pass shows the result.
//   sliders (change, and scroll while the thumb is dragged)   the view adjustments
//   Check_Cross, Check_Lighting, Check_Texture, Option_Gouraud_Shading
//   Command_View_Default_Click(form)   the default view; start-up's step 8 too
//   Combo_Object (an entry chosen, the same one again included)   loads that model
//   Menu_Application_Limit_Frame_Rate, Menu_Application_Exit, Menu_Help_Help, Menu_Help_About

#include "view/view.h"

class DuomiraForm;
class QScrollBar;

void Connect_Handlers(DuomiraForm& form);

// The scroll bar that stands for a slider of view/view.h.
QScrollBar* Scroll_Bar_Of(DuomiraForm& form, Slider slider);

void HScroll_Img_Sep_Change(DuomiraForm& form);
void HScroll_Depth_Change(DuomiraForm& form);
void HScroll_FOV_Change(DuomiraForm& form);
void HScroll_Scale_Change(DuomiraForm& form);
void Combo_Object_Click(DuomiraForm& form, int index);
// Scale 100, Image Separation 325, Depth 55, FOV 20, in this order, through the scroll bars:
// each fires its handler only when its value changes.
void Command_View_Default_Click(DuomiraForm& form);
// Checked: from the next pass on, each frame waits for the screen's refresh; the first at once.
void Menu_Application_Limit_Frame_Rate_Click(DuomiraForm& form, bool checked);
