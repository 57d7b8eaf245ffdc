#include "frame/editing.h"

#include <gtest/gtest.h>
