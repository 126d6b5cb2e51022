Türk Dili ve Edebiyatý
Matematik
Fizik
Kimya
Biyoloji
Tarih
Coðrafya
Beden Eðitimi
Müzik
Görsel Sanatlar
Ýngilizce
Rehberlik
