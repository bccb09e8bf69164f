#pragma once
// The window's controls, listed once. Each row gives the control's name (its objectName and the
// DuomiraForm member that points at it), its kind, caption, parent group box (nullptr: the
// client area), position and size in twips relative to the parent, whether its text is
// right-aligned, and whether it starts enabled. Parents come before their children.
//   DUOMIRA_CONTROL_TABLE(ROW)   expands ROW(name, kind, caption, parent, left, top, width,
//                                height, right_aligned, enabled) once per control
//   Widget_Of<kind>              the Qt class a control of that kind is
// The layout's Control_Table, the form's members and Bind_Controls are all made from it.

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

enum class Control_Kind { Picture, Group, Label, Echo, Scroll_Bar, Check, Option, List, Button };

// clang-format off
#define DUOMIRA_CONTROL_TABLE(ROW)                                                                    \
    ROW(Picture1, Picture, "", nullptr, 0, 0, 10095, 4215, false, true)                               \
                                                                                                      \
    ROW(Frame1, Group, "View Adjustments", nullptr, 120, 4320, 4575, 2415, false, true)               \
    ROW(Label1, Label, "Image Separation", "Frame1", 240, 360, 1335, 255, false, true)                \
    ROW(Text_Img_Sep, Echo, "", "Frame1", 1560, 360, 495, 285, true, true)                            \
    ROW(HScroll_Img_Sep, Scroll_Bar, "", "Frame1", 2160, 360, 2295, 255, false, true)                 \
    ROW(Label2, Label, "Depth", "Frame1", 240, 720, 495, 255, false, true)                            \
    ROW(Text_Depth, Echo, "", "Frame1", 1560, 720, 495, 285, true, true)                              \
    ROW(HScroll_Depth, Scroll_Bar, "", "Frame1", 2160, 720, 2295, 255, false, true)                   \
    ROW(Label3, Label, "FOV", "Frame1", 240, 1080, 375, 255, false, true)                             \
    ROW(Text_FOV, Echo, "", "Frame1", 1560, 1080, 495, 285, true, true)                               \
    ROW(HScroll_FOV, Scroll_Bar, "", "Frame1", 2160, 1080, 2295, 255, false, true)                    \
    ROW(Label5, Label, "Scale", "Frame1", 240, 1440, 615, 255, false, true)                           \
    ROW(Text_scale, Echo, "", "Frame1", 1560, 1440, 495, 285, true, true)                             \
    ROW(HScroll_Scale, Scroll_Bar, "", "Frame1", 2160, 1440, 2295, 255, false, true)                  \
    ROW(Check_Cross, Check, "Cross Eyed Viewing", "Frame1", 240, 1920, 1815, 255, false, true)        \
    ROW(Command_View_Default, Button, "Default", "Frame1", 2760, 1920, 1215, 375, false, true)        \
                                                                                                      \
    ROW(Frame2, Group, "Object", nullptr, 4800, 4320, 2895, 2415, false, true)                        \
    ROW(Label4, Label, "Object:", "Frame2", 240, 360, 735, 255, false, true)                          \
    ROW(Combo_Object, List, "", "Frame2", 840, 360, 1935, 315, false, true)                           \
    ROW(Check_Texture, Check, "Show Texture", "Frame2", 360, 840, 1335, 255, false, true)             \
    ROW(Frame4, Group, "", "Frame2", 240, 1200, 2535, 1095, false, true)                              \
    ROW(Check_Lighting, Check, "Dynamic Lighting", "Frame4", 120, 0, 1575, 255, false, true)          \
    ROW(Option_Flat_Shading, Option, "Flat Shading", "Frame4", 240, 360, 1335, 255, false, false)     \
    ROW(Option_Gouraud_Shading, Option, "Gouraud Shading", "Frame4", 240, 720, 1695, 255, false, false) \
                                                                                                      \
    ROW(Frame5, Group, "Information", nullptr, 7800, 4320, 2175, 2415, false, true)                   \
    ROW(Label7, Label, "FPS -", "Frame5", 240, 360, 495, 255, false, true)                            \
    ROW(FPS_Display, Label, "", "Frame5", 720, 360, 375, 255, true, true)                             \
    ROW(Label_Detail, Label, "", "Frame5", 1140, 360, 975, 255, false, true)                          \
    ROW(Label8, Label, "Faces/Triangles", "Frame5", 240, 720, 1215, 255, false, true)                 \
    ROW(Label6, Label, "Total in object", "Frame5", 360, 1080, 1215, 255, false, true)                \
    ROW(Label_Total_Faces, Label, "0", "Frame5", 720, 1320, 375, 255, true, true)                     \
    ROW(Label12, Label, "/", "Frame5", 1320, 1320, 135, 255, false, true)                             \
    ROW(Label_Total_Triangles, Label, "0", "Frame5", 1440, 1320, 375, 255, true, true)                \
    ROW(Label10, Label, "Visible on Screen", "Frame5", 360, 1680, 1455, 255, false, true)             \
    ROW(Label_Visible_Faces, Label, "0", "Frame5", 720, 1920, 375, 255, true, true)                   \
    ROW(Label13, Label, "/", "Frame5", 1320, 1920, 135, 255, false, true)                             \
    ROW(Label_Visible_Triangles, Label, "0", "Frame5", 1440, 1920, 375, 255, true, true)              \
    ROW(Label_Eye_Counts, Label, "", "Frame5", 360, 2160, 1695, 225, false, true)
// clang-format on

// The Qt class of each kind. Picture1 is the container widget that holds the native window
// the device presents into.
template <Control_Kind Kind>
struct Widget_Of_Kind;
template <>
struct Widget_Of_Kind<Control_Kind::Picture> {
    using Type = QWidget;
};
template <>
struct Widget_Of_Kind<Control_Kind::Group> {
    using Type = QGroupBox;
};
template <>
struct Widget_Of_Kind<Control_Kind::Label> {
    using Type = QLabel;
};
template <>
struct Widget_Of_Kind<Control_Kind::Echo> {
    using Type = QLineEdit;
};
template <>
struct Widget_Of_Kind<Control_Kind::Scroll_Bar> {
    using Type = QScrollBar;
};
template <>
struct Widget_Of_Kind<Control_Kind::Check> {
    using Type = QCheckBox;
};
template <>
struct Widget_Of_Kind<Control_Kind::Option> {
    using Type = QRadioButton;
};
template <>
struct Widget_Of_Kind<Control_Kind::List> {
    using Type = QComboBox;
};
template <>
struct Widget_Of_Kind<Control_Kind::Button> {
    using Type = QPushButton;
};

template <Control_Kind Kind>
using Widget_Of = typename Widget_Of_Kind<Kind>::Type;
