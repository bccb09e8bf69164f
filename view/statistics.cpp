// The Information panel's counts, the same for the window's refresh and the snapshot's --stats.
#include "model/numeric.h"
#include "view/view.h"

Panel_Statistics Count_Statistics(const Scene& scene) {
    return Panel_Statistics{scene.Face_Count, Mul<std::int16_t>(scene.Face_Count, 2),
                            Mul<std::int16_t>(scene.Visible_Count, 2),
                            Mul<std::int16_t>(scene.Visible_Count, 4)};
}
