// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>

/** Empty when the file can be opened for reading; otherwise why not ("no such file", ...). */
std::string describeUnreadable (const std::filesystem::path& path);
