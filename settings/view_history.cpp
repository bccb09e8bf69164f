// The drags and the model a saved settings file replays, kept as the window turns the model.

#include "settings.h"

void Record_Drag(View_History& history, std::int16_t dx, std::int16_t dy) {
    if (history.Drag_Log.size() == Drag_Log_Capacity) {
        history.Drag_Log_Full = true;
        return;
    }
    if (history.Drag_Log.capacity() < Drag_Log_Capacity) history.Drag_Log.reserve(Drag_Log_Capacity);
    history.Drag_Log.push_back({dx, dy});
}

void Model_Chosen(View_History& history, const std::string& model_name) {
    history.Model_Name = model_name;
    history.Drag_Log.clear();  // keeps its room
    history.Drag_Log_Full = false;
}
