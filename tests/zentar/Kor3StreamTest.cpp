int main_unused_kor3;
