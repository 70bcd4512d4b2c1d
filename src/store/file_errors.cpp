// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "store/file_errors.h"

#include <cerrno>

namespace vok {

// Maps an errno value to a Russian phrase through one stateless switch; the caller passes the
// number in, so errno itself is never read here.
std::string FileErrorText(int error) {
    switch (error) {
        case ENOSPC:
            return "нет места на диске";
#ifdef EDQUOT
        // Guarded because not every platform defines this number.
        case EDQUOT:
            return "исчерпана дисковая квота пользователя";
#endif
        case EACCES:
        case EPERM:
            return "нет доступа";
        case EROFS:
            return "диск только для чтения";
        case EIO:
            return "ошибка ввода-вывода: диск неисправен или отключён";
        case EFBIG:
            return "файл достиг наибольшего размера, который допускает система";
        case EISDIR:
            return "это папка, а не файл";
        // Worded for writing, where a missing name means a missing folder; ReadProblem answers
        // ENOENT itself before falling back here.
        case ENOENT:
            return "нет такой папки";
        case ENOTDIR:
            return "часть пути не папка";
        case ENAMETOOLONG:
            return "имя файла слишком длинное";
#ifdef ELOOP
        case ELOOP:
            return "символические ссылки на пути ведут по кругу";
#endif
        case EPIPE:
            return "читающая программа закрыла канал";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        // Stays outside the guard below, so the shared return keeps a label where ETXTBSY is
        // undefined.
        case EBUSY:
#ifdef ETXTBSY
        case ETXTBSY:
#endif
            return "файл занят другой программой";
        case ENOMEM:
            return "не хватает памяти";
        default:
            // Zero and negative numbers land here too: -1 gives "системная ошибка -1".
            return "системная ошибка " + std::to_string(error);
    }
}

}  // namespace vok
