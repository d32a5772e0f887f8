#include "pages/multifx.h"
