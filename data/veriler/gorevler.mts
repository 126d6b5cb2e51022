Müdür
Müdür Yardýmcýsý
Öðretmen
Rehber Öðretmen
Memur
Hizmetli
