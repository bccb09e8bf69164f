// Present: the back buffer into the window, synchronously, through the device's QBackingStore.

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstring>

#include "render/device.h"

namespace {

// The back buffer as an image without a copy, at the surface's device pixel ratio, so that a
// painter draws it one back buffer pixel to one surface pixel.
QImage Back_Buffer_View(const Back_Buffer& b, qreal device_pixel_ratio) {
    QImage view(reinterpret_cast<const uchar*>(b.Pixels.data()), b.Width, b.Height,
                static_cast<qsizetype>(b.Width) * 4, QImage::Format_RGB32);
    view.setDevicePixelRatio(device_pixel_ratio);
    return view;
}

// The area of the store, in the window's device-independent units.
QRect Store_Area(const IDirect3DDevice8& device) {
    return QRect(QPoint(0, 0), device.Store->size());
}

// The raster backing stores hand out an image of the window's size in physical pixels, in a
// 32-bit format; every back buffer pixel has its top byte at 0xFF, so it is also a valid
// premultiplied ARGB pixel and the rows can be copied as they are.
bool Copy_Rows(const Back_Buffer& b, QPaintDevice* surface) {
    if (surface->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(surface);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32)
        return false;
    if (image->width() != b.Width || image->height() != b.Height) return false;
    const std::size_t row_bytes = static_cast<std::size_t>(b.Width) * 4;
    for (int y = 0; y < b.Height; ++y)
        std::memcpy(image->scanLine(y), b.Pixels.data() + static_cast<std::size_t>(y) * b.Width, row_bytes);
    return true;
}

// Flushes the backing store, which still holds the last presented frame, on every expose.
class Expose_Repainter : public QObject {
public:
    explicit Expose_Repainter(IDirect3DDevice8& device) : Device_(device) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && Device_.Presented && Device_Exposed(Device_))
            Device_.Store->flush(QRegion(Store_Area(Device_)));
        return QObject::eventFilter(watched, event);  // the window handles the expose as usual
    }

private:
    IDirect3DDevice8& Device_;
};

}  // namespace

void Keep_Window_Painted(IDirect3DDevice8& device) {
    device.Repainter = std::make_unique<Expose_Repainter>(device);
    device.Window->installEventFilter(device.Repainter.get());
}

std::int32_t Present(IDirect3DDevice8& device, const void* source_rect, const void* dest_rect,
                     QWindow* override_window, const void* dirty_region) {
    if (source_rect != nullptr || dest_rect != nullptr || override_window != nullptr ||
        dirty_region != nullptr)
        return D3DERR_INVALIDCALL;
    Finish_Drawing(device);
    if (!Device_Exposed(device)) return D3DERR_DEVICELOST;
    if (device.Lost) return D3DERR_DEVICENOTRESET;
    if (!device.Store) return D3D_OK;  // offscreen: the frame stays in the back buffer
    const QRect area = Store_Area(device);
    device.Store->beginPaint(QRegion(area));
    QPaintDevice* surface = device.Store->paintDevice();
    if (!Copy_Rows(device.Target, surface)) {
        QPainter painter(surface);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), Back_Buffer_View(device.Target, surface->devicePixelRatio()));
    }
    device.Store->endPaint();
    device.Store->flush(QRegion(area));
    device.Presented = true;
    return D3D_OK;
}

std::int32_t Present_Image(IDirect3DDevice8& device, const QImage& image) {
    Finish_Drawing(device);  // no drawing thread may still write the buffer
    Back_Buffer& b = device.Target;
    std::fill(b.Pixels.begin(), b.Pixels.end(), 0xFF000000u);  // black, opaque as Clear leaves it
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int rows = std::min(b.Height, rgb.height()), columns = std::min(b.Width, rgb.width());
    for (int y = 0; y < rows; ++y)
        std::memcpy(b.Pixels.data() + static_cast<std::size_t>(y) * b.Width, rgb.constScanLine(y),
                    static_cast<std::size_t>(columns) * 4);
    return Present(device, nullptr, nullptr, nullptr, nullptr);
}
