#pragma once
// Reading a file of the user's into the window without risking the model on screen:
//   Load_Opened_Model(form, location, keep_turn)   the model and its texture tried on a copy of
//                                                  the Scene, which becomes the Scene only when both load
// For the opener (a file opened) and the watch (a file saved again); errors come back as the
// loader's own message, never as a message box.

#include <QString>
#include <string>

#include "open_model/open_model.h"

class DuomiraForm;

// What a trial load gives: empty Error when the model and its texture are on screen, and the
// texture file it read.
struct Trial_Load {
    std::string Error;
    QString Texture_File;
};
// The model at `location` read into a copy of the Scene and its texture loaded; only when both
// succeed does the copy become the Scene, so a failure leaves the model on screen as it was.
// With keep_turn the copy is first turned by the drags since the model was chosen, as the one on
// screen is: a reload keeps the view.
Trial_Load Load_Opened_Model(DuomiraForm& form, const Model_Location& location, bool keep_turn);
