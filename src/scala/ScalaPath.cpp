#include "scala/ScalaPath.h"

#include "scala/ScalaText.h"

#include <QCoreApplication>
#include <QDir>

#include <cstring>

namespace {

std::size_t copyBytes(char* dst, std::size_t capacity, const char* src, std::size_t length)
{
    if (capacity == 0)
        return 0;
    const std::size_t n = ScalaText::CutAt(src, length, capacity - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
    return n;
}

bool endsWithScl(const char* name, std::size_t length)
{
    if (length < 4)
        return false;
    const char* ext = name + length - 4;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return ext[0] == '.' && lower(ext[1]) == 's' && lower(ext[2]) == 'c' && lower(ext[3]) == 'l';
}

}

std::size_t ScalaPath::CopyUtf8(char* dst, std::size_t capacity, const char* src)
{
    if (!src)
        src = "";
    return copyBytes(dst, capacity, src, std::strlen(src));
}

const char* ScalaPath::FileName(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::size_t ScalaPath::ShortName(char* dst, std::size_t capacity, const char* path)
{
    const char* name = FileName(path);
    std::size_t length = std::strlen(name);
    if (endsWithScl(name, length))
        length -= 4;
    return copyBytes(dst, capacity, name, length);
}

QString ScalaPath::ScaleFolder()
{
    const QDir local(QStringLiteral("scl"));
    if (local.exists())
        return local.absolutePath();
    if (QCoreApplication::instance()) {
        const QDir shipped(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velmo/scl"));
        if (shipped.exists())
            return shipped.absolutePath();
    }
    return QDir::currentPath();
}
