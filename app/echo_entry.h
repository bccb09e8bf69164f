#pragma once
// The value box beside each slider takes a typed value: Enter, or leaving the box, moves the
// slider there (held within its range), and the slider's own handler runs as for a drag. A
// value the slider already has changes nothing; the box then shows the slider's value again.
//   Make_Echo_Boxes_Editable(form)   once the controls are built

class DuomiraForm;

void Make_Echo_Boxes_Editable(DuomiraForm& form);
