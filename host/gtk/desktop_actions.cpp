/*
 * Gives the application a quit action and a window a close action, and ties keyboard accelerators
 * to action names from the key table. The names must agree: GTK finds "quit" on the application as
 * "app.quit" and "close" on a window as "win.close".
 */
#include "desktop_actions.h"

#include <vector>

#include "kestrow/desktop_keys.h"

namespace kestrow::gtk {
namespace {

void addAction(GActionMap* map, const char* name, GCallback onActivate, gpointer data) {
  GSimpleAction* action = g_simple_action_new(name, nullptr);
  g_signal_connect(action, "activate", onActivate, data);
  g_action_map_add_action(map, G_ACTION(action));
  g_object_unref(action);
}

void onQuit(GSimpleAction*, GVariant*, gpointer app) { g_application_quit(G_APPLICATION(app)); }

void onClose(GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); }

}  // namespace

void installDesktopActions(GtkApplication* app) {
  addAction(G_ACTION_MAP(app), "quit", G_CALLBACK(onQuit), app);
  for (const DesktopKey& key : desktopKeys()) {
    std::vector<const char*> accels;
    for (const std::string& accel : key.accelerators) accels.push_back(accel.c_str());
    // GTK reads the array up to a null entry, so an empty accelerator list clears the action's
    // keys.
    accels.push_back(nullptr);
    gtk_application_set_accels_for_action(app, key.action.c_str(), accels.data());
  }
}

void installWindowActions(GtkApplicationWindow* window) {
  addAction(G_ACTION_MAP(window), "close", G_CALLBACK(onClose), window);
}

}  // namespace kestrow::gtk
