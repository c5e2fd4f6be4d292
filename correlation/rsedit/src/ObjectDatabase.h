// The object database of the map library, opened once for the editor's
// life: false while it cannot be (tried again at the next call).
#pragma once

bool openObjectDatabase();
