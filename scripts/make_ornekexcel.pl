#!/usr/bin/perl
# Writes the sample workbooks of the spreadsheet message window into data/veriler/ornekexcel:
#   Sinav_notlari_9A.xls         exam marks of class 9A by school number (101-125, as the demo
#                                school numbers its students), for matching with the program
#   Veli_gorusme_listesi.xls     a parent-meeting list with the parents' phone numbers
# plus OKUBENI.txt telling how to use them. The results are committed; run this only to change
# them:  perl scripts/make_ornekexcel.pl
# Needs libspreadsheet-writeexcel-perl.
use strict;
use warnings;
use utf8;
use Encode qw(encode);
use File::Basename qw(dirname);
use File::Path qw(make_path);
use Spreadsheet::WriteExcel;

my $out = dirname(__FILE__) . '/../data/veriler/ornekexcel';
make_path($out);

# Marks that look like a class's: a fixed sequence, the same on every run.
my $seed = 20261215;
sub mark {
    $seed = ($seed * 1103515245 + 12345) % 2147483648;
    return 35 + int($seed / 65536) % 66; # 35..100
}

sub heading_format {
    my ($book) = @_;
    my $f = $book->add_format();
    $f->set_bold();
    $f->set_bg_color('silver');
    return $f;
}

{
    my $book = Spreadsheet::WriteExcel->new("$out/Sinav_notlari_9A.xls") or die "cannot write: $!\n";
    my $sheet = $book->add_worksheet('Sayfa1');
    my $bold = heading_format($book);
    my @head = ('ogrencino', 'Sinifi', 'yazili1', 'yazili2', 'sozlu');
    $sheet->write_string(0, $_, $head[$_], $bold) for 0 .. $#head;
    $sheet->set_column(0, 4, 12);
    for my $i (0 .. 24) {
        $sheet->write_number($i + 1, 0, 101 + $i);
        $sheet->write_string($i + 1, 1, '9A');
        $sheet->write_number($i + 1, $_, mark()) for 2 .. 4;
    }
    $book->close();
}

{
    my @parents = (
        ['Hatice Yılmaz', 'Ahmet Yılmaz', '05999000001', '13:30'],
        ['Mustafa Kaya', 'Zeynep Kaya', '05999000002', '13:40'],
        ['Emine Demir', 'Elif Demir', '05999000003', '13:50'],
        ['İbrahim Şahin', 'Yusuf Şahin', '05999000004', '14:00'],
        ['Şükran Çelik', 'Merve Çelik', '05999000005', '14:10'],
        ['Ömer Öztürk', 'Burak Öztürk', '05999000006', '14:20'],
        ['Gülşen Aydın', 'Esra Aydın', '05999000007', '14:30'],
        ['Hüseyin Arslan', 'Emre Arslan', '05999000008', '14:40'],
        ['Ayten Doğan', 'Büşra Doğan', '05999000009', '14:50'],
        ['Kemal Kılıç', 'Ömer Kılıç', '5999000010', '15:00'],
    );
    my $book = Spreadsheet::WriteExcel->new("$out/Veli_gorusme_listesi.xls") or die "cannot write: $!\n";
    my $sheet = $book->add_worksheet('Sayfa1');
    my $bold = heading_format($book);
    my @head = ('Veli Adı Soyadı', 'Öğrenci', 'Cep Telefonu', 'Görüşme Saati');
    $sheet->write_string(0, $_, $head[$_], $bold) for 0 .. $#head;
    $sheet->set_column(0, 1, 18);
    $sheet->set_column(2, 3, 15);
    for my $r (0 .. $#parents) {
        my $p = $parents[$r];
        $sheet->write_string($r + 1, 0, $p->[0]);
        $sheet->write_string($r + 1, 1, $p->[1]);
        # The last number as Excel keeps a number typed without its leading 0.
        if ($p->[2] =~ /^5/) {
            $sheet->write_number($r + 1, 2, $p->[2]);
        } else {
            $sheet->write_string($r + 1, 2, $p->[2]);
        }
        $sheet->write_string($r + 1, 3, $p->[3]);
    }
    $book->close();
}

{
    my $text = join("\r\n",
        'Serbest Excel örnek dosyaları',
        '',
        'Sinav_notlari_9A.xls: 9A sınıfının yazılı ve sözlü notları, öğrenci numarasına göre.',
        '  "SMS göndereceğim numaralar açtığım excel dosyasında yok..." seçeneğini seçin,',
        '  programdaki "ogrencino" alanını exceldeki "ogrencino" sütunuyla eşleştirin,',
        '  numara olarak "Program.Telefon1" seçin. Mesajda <# Program.AdiSoyadi #> öğrencinin adını,',
        '  <# Excel.yazili1 #> o öğrencinin notunu yazar.',
        '',
        'Veli_gorusme_listesi.xls: velilerin telefon numaralarıyla bir görüşme listesi.',
        '  "SMS göndereceğim telefon numaraları açtığım dosyada var..." seçeneğini seçin,',
        '  numara olarak "Excel.Cep Telefonu" seçin. Örnek mesaj:',
        '  Sayın <# Excel.Veli Adı Soyadı #>, <# Excel.Öğrenci #> için veli görüşmeniz saat',
        '  <# Excel.Görüşme Saati #> dedir.',
        '',
        'Kendi dosyanızı hazırlarken ilk satıra sütun adlarını yazın, sayfanın adını Sayfa1 yapın.',
        '');
    open(my $fh, '>:raw', "$out/OKUBENI.txt") or die "cannot write: $!\n";
    print $fh encode('cp1254', $text);
    close($fh);
}
