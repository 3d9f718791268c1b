// kestrow: the desktop host of Halcyr Kestrow.
#include "app.h"

// Defined by the source that pack_ui generates from the interface build.
kestrow::PackagedTable kestrow_packaged_ui();

int main(int argc, char** argv) { return kestrow::gtk::runHost(argc, argv, kestrow_packaged_ui()); }
