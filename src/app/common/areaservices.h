#pragma once

class DeviceRunner;
class NoticeBox;
class Operator;
class TwipsScale;
struct AppContext;

// What the window gives every one of its areas: the port, addressing,
// captions and monitor controllers, the picture and message editors, the
// maintenance entries and the service window all take it as their first
// constructor argument. An area never sees the window itself: it builds its
// widgets on the parent it is given, talks to the operator through Operator,
// to the machines only through DeviceRunner::runDevice, and to other areas
// through the peers it is given (asking them questions) and signals.
//
// Adding an area:
//  1. a folder of its own, app/<area>/, with a controller class
//     `FooController : QObject` constructed with (const AreaServices&,
//     QWidget* parent) plus the peers it asks and the widgets of other areas
//     it positions itself against;
//  2. MainWindow creates it in its constructor after the areas it needs,
//     keeps a pointer (`m_foo`), and connects its signals (help, reports);
//  3. startup and shutdown steps become methods of the controller that
//     MainWindow::startup / shutdown call in their place in the sequence;
//  4. the controls that start a device action go to ctx.busy.add(), which
//     disables them while any action runs; the area's Tab stops go into
//     MainWindow's ChainTabOrder call in their place in the layout;
//  5. a widget has one owner: the area that builds it is the only one that
//     changes it, and another area asks the owner (PortController::showRate).
struct AreaServices {
    AppContext& ctx;
    Operator& op;
    const TwipsScale& scale;
    DeviceRunner& device;
    NoticeBox& notice;
};
