/*
 * Defines the one log object that the program's files share.
 */
#include "platform/log.h"

C_Log Log;
