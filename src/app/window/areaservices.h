#pragma once

class DeviceRunner;
class NoticeBox;
class Operator;
class TwipsScale;
struct AppContext;

// What the window gives the controller of one of its areas. An area never
// sees the window itself: it builds its widgets on the parent it is given,
// talks to the operator through Operator, to the machines through the device
// runner, and to other areas through signals the window connects.
//
// Adding an area (the picture editor, the message editor, the maintenance
// entries of the other-functions panel, the font library):
//  1. a controller class `FooController : QObject` in app/foocontroller.h,
//     constructed with (const AreaServices&, QWidget* parent) plus the
//     widgets of other areas it positions itself against;
//  2. MainWindow creates it in its constructor after the areas it needs,
//     keeps a pointer (`m_foo`), and connects its signals (help, reports);
//  3. startup and shutdown steps become methods of the controller that
//     MainWindow::startup / shutdown call in their place in the sequence;
//  4. the controls that start a device action go to ctx.busy.add(), which
//     disables them while any action runs; the area's Tab stops go into
//     MainWindow's ChainTabOrder call in their place in the layout.
struct AreaServices {
    AppContext& ctx;
    Operator& op;
    const TwipsScale& scale;
    DeviceRunner& device;
    NoticeBox& notice;
};
