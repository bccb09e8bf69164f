#pragma once
// Helpers of the model tests: a scratch root folder with a Models folder, and one call
// that loads a model with a fake host and says how it ended.
//   Temp_Dir dir;  dir.Write_Model("A.def", text);
//   Load_Result r = Try_Load(scene, dir.Path, "A.def");   r.Result == Outcome::Loads ...

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "model/model_file.h"
#include "support/fake_host.h"
#include "support/scratch_dir.h"

// A scratch root folder holding Models/, as the loader reads one.
class Temp_Dir : public Scratch_Dir {
public:
    Temp_Dir() : Scratch_Dir{"Models"} {}
    std::filesystem::path Models() const { return Path / "Models"; }
    void Write_Model(const std::string& name, const std::string& text) const {
        Write("Models/" + name, text);
    }
};

// How a load ended. Wrong_Ending is anything the loader must never do: a message on success,
// more than one message, an unknown message, or an exit code other than 1.
enum class Outcome { Loads, Load_Error, Normals_Error, Wrong_Ending };

inline std::ostream& operator<<(std::ostream& out, Outcome o) {
    const char* names[] = {"Loads", "Load_Error", "Normals_Error", "Wrong_Ending"};
    return out << names[static_cast<int>(o)];
}

struct Load_Result {
    Outcome Result;
    std::vector<std::string> Textures;  // every name the texture loader was called with
};

// Loads <root>/Models/<file_name>; the fake host's program directory is elsewhere, so only the
// root given here can serve.
inline Load_Result Try_Load(Scene& scene, const std::filesystem::path& root, const std::string& file_name) {
    Fake_Host host;
    Load_Result r{Outcome::Wrong_Ending, {}};
    try {
        Load_Model(scene, root.string(), file_name,
                   [&](const std::string& name) { r.Textures.push_back(name); });
        if (host.Shown_Messages.empty()) r.Result = Outcome::Loads;
    } catch (const Process_Ended& ended) {
        const auto& shown = host.Shown_Messages;
        if (ended.Exit_Code == 1 && shown.size() == 1 && shown[0].Buttons == Message_Buttons::Ok) {
            if (shown[0].Text == Load_Error_Message) r.Result = Outcome::Load_Error;
            if (shown[0].Text == Normals_Error_Message) r.Result = Outcome::Normals_Error;
        }
    }
    return r;
}
