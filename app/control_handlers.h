#pragma once
// What each control and menu command does, wired once by Connect_Handlers. Every handler only
// sets Scene fields and echoes the value; the next frame pass shows the result.
//   sliders (change, and scroll while the thumb is dragged)   the view adjustments
//   Check_Cross, Check_Lighting, Check_Texture, Command_View_Default, Option_Gouraud_Shading
//   Combo_Object (an entry chosen, the same one again included)   loads that model
//   Menu_Application_Limit_Frame_Rate, Menu_Application_Exit, Menu_Help_Help, Menu_Help_About

class DuomiraForm;

void Connect_Handlers(DuomiraForm& form);

void HScroll_Img_Sep_Change(DuomiraForm& form);
void HScroll_Depth_Change(DuomiraForm& form);
void HScroll_FOV_Change(DuomiraForm& form);
void HScroll_Scale_Change(DuomiraForm& form);
void Combo_Object_Click(DuomiraForm& form, int index);
// Checked: from the next pass on, each frame waits for the screen's refresh; the first at once.
void Menu_Application_Limit_Frame_Rate_Click(DuomiraForm& form, bool checked);
