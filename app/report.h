// Where the program's lines for the user go: standard error, or what a test
// collects.  Lighter than a stream: a program that only converts prints
// nothing, and sets up no stream machinery for it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

class Report {
public:
    virtual ~Report() = default;

    virtual void Write(std::string_view line) = 0;
    virtual void Flush() {}

    Report& operator<<(std::string_view text)
    {
        Write(text);
        return *this;
    }
    Report& operator<<(char c)
    {
        Write(std::string_view(&c, 1));
        return *this;
    }
};

// The lines collected in text.
class TextReport : public Report {
public:
    void Write(std::string_view line) override { text += line; }

    std::string text;
};

// The lines passed on to a stream.
class StreamReport : public Report {
public:
    explicit StreamReport(std::ostream& stream) : stream_(stream) {}

    void Write(std::string_view line) override { stream_ << line; }
    void Flush() override { stream_.flush(); }

private:
    std::ostream& stream_;
};
