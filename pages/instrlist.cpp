#include "pages/instrlist.h"
