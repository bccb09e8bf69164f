#include "clock.h"

#include <QTime>

#include "model/numeric.h"

float Time_Of_Day() {
    return F32(QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
}
