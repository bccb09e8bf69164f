#pragma once
// Start-up, steps 1 to 11; main then enters Frame_Loop (step 12), which never returns.
//   Start_Up(form)   show the window, the view values, the model list, the device
// The view values follow view/view.h's order through the window's own scroll bars, so the
// Scene ends as Start_Up_View leaves it.

class DuomiraForm;

void Start_Up(DuomiraForm& form);
