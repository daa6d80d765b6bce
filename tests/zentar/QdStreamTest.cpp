int main_unused_qd;
