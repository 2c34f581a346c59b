/*
 * Gives a test its own folder under the system's temporary directory, named after the running test
 * plus a random number so that repeated runs stay apart. Paths taken from the object outlive it,
 * but the folder does not.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

class ScratchDir {
public:
    ScratchDir() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::random_device rd;
        std::ostringstream name;
        name << "petales_" << (info ? info->test_suite_name() : "x") << "_" << (info ? info->name() : "y") << "_"
             << rd();
        std::string safe = name.str();
        // Parameterised tests have slashes in their names: left in, "Cases/X" would make nested
        // folders, and the destructor would remove only the innermost.
        for (char& c : safe)
            if (c == '/') c = '_';
        m_path = std::filesystem::temp_directory_path() / safe;
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir() {
        // With an error code a failed removal does not throw; an exception leaving a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_path / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(m_path / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool has(const std::string& name) const { return std::filesystem::exists(m_path / name); }

private:
    std::filesystem::path m_path;
};
