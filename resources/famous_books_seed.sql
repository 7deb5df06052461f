-- The seed comparative library shipped beside the executable: the one table of every library file.
-- Its books are added here as rows; the build turns this script into famous_books_seed.db.
CREATE TABLE IF NOT EXISTS famous_books (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, author TEXT DEFAULT '', source TEXT DEFAULT '', word_count INTEGER DEFAULT 0, analyses_json TEXT NOT NULL DEFAULT '{}', imported_at DATETIME DEFAULT CURRENT_TIMESTAMP);
