// The desktop habits of the application in the form a GTK application has them: actions for
// quitting and closing the window, bound to their accelerators from the core's key table.
#pragma once

#include <gtk/gtk.h>

namespace kestrow::gtk {

/// Adds "app.quit" and the accelerators of every desktop key to the application.
void installDesktopActions(GtkApplication* app);

/// Adds "win.close" to an application window.
void installWindowActions(GtkApplicationWindow* window);

}  // namespace kestrow::gtk
