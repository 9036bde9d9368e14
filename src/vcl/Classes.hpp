// TObject, events and TStringList.
#pragma once
#include <functional>
#include <vector>

#include "vcl/System.hpp"

class TObject {
public:
    virtual ~TObject() = default;
};

// A VCL event: the handler gets the object that raised it.
using TNotifyEvent = std::function<void(TObject* sender)>;

class TStringList : public TObject {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const UnicodeString& Strings(int index) const { return items_.at(static_cast<size_t>(index)); }
    int Add(const UnicodeString& line);
    void Clear() { items_.clear(); }
    // All lines, each ended by CR LF.
    UnicodeString Text() const;
    // Writes the lines in the ANSI code page, each ended by CR LF, no BOM.
    // Creates or truncates the file; raises EFCreateError when it cannot be
    // created and EInOutError when the write fails.
    void SaveToFile(const UnicodeString& fileName) const;

private:
    std::vector<UnicodeString> items_;
};
